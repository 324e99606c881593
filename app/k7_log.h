// K7Log: one diagnostic line of the game on standard error.
#pragma once

// Writes "Backgammon: " and the formatted line (printf format, no line end needed). Used for
// rejected stored data and failed writes, never for secrets. Any thread.
void K7Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
