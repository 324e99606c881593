// The compiled-in network weights: the file named by BG_NET_WEIGHTS_FILE, or nothing.
// The symbols are read by neural_net.cpp, which checks the data before use.
#define BG_STR2(x) #x
#define BG_STR(x) BG_STR2(x)

#ifdef BG_NET_WEIGHTS_FILE
#define BG_NET_WEIGHTS_INCBIN ".incbin \"" BG_STR(BG_NET_WEIGHTS_FILE) "\"\n"
#else
#define BG_NET_WEIGHTS_INCBIN ""
#endif

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".globl bg_net_weights_begin\n"
        "bg_net_weights_begin:\n" BG_NET_WEIGHTS_INCBIN
        ".globl bg_net_weights_end\n"
        "bg_net_weights_end:\n"
        ".byte 0\n"
        ".previous\n");
