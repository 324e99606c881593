// The HTTP client calls of WinInet that the transport's connectivity check uses, over HTTP/1.0.
#include "platform/wininet.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <set>
#include <string>

#include "platform/last_error.h"
#include "platform/winsock.h"

namespace {

// Turns the WinInet call sequence into one blocking HTTP exchange per send. Opening a session, a
// connection and a request just records settings in a chain of handles; HttpSendRequestW walks
// that chain to build the request text, hands it to bg::net::HttpExchange and keeps the body in
// memory. The query and read calls then serve that stored body, and refuse until a send has
// succeeded. The open handles live in one shared set, which each call that takes a handle checks
// before use. The URL splitter and the connectivity check work from a URL and need no handle.
enum class Kind { Session, Connection, Request };

// One struct serves the three kinds, and each kind fills its own part: a session the agent, a
// connection the host and port, a request the rest.
struct Handle {
  explicit Handle(Kind k) : kind(k) {}
  Kind kind;
  std::string agent;
  // A request copies the session's value when it is opened, so a later change on the session does
  // not reach requests that are already open.
  DWORD timeoutMs = 30000;
  std::string host;
  int port = 80;
  Handle* parent = nullptr;  // the session of a connection, the connection of a request
  std::string verb;
  std::string object;
  std::string version;
  std::string referrer;
  std::string accept;
  std::string body;  // the answer behind its head, once sent
  size_t readOffset = 0;
  bool sent = false;
};

// Open handles, guarded by g_mutex; a handle is used by one thread at a time.
std::mutex g_mutex;
std::set<Handle*> g_handles;

// Stops at the terminator or after length characters, whichever comes first; null gives an empty
// string. Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair yields two.
std::string Narrow(LPCWSTR text, DWORD length = 0xFFFFFFFFu) {
  std::string out;
  if (text == nullptr) {
    return out;
  }
  for (DWORD i = 0; i < length && text[i] != 0; ++i) {
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  return out;
}

Handle* Find(HINTERNET handle, Kind kind) {
  std::lock_guard lock(g_mutex);
  auto* h = static_cast<Handle*>(handle);
  // The set is searched by pointer value before kind is read, so a handle that was closed, or was
  // never one, is rejected without being dereferenced.
  if (g_handles.count(h) == 0 || h->kind != kind) {
    return nullptr;
  }
  return h;
}

// From here on the set owns the handle; InternetCloseHandle deletes it.
HINTERNET Insert(Handle* h) {
  std::lock_guard lock(g_mutex);
  g_handles.insert(h);
  return h;
}

struct Url {
  std::string host;
  int port = INTERNET_DEFAULT_HTTP_PORT;
  std::string path = "/";
};

bool ParseUrl(const std::string& text, Url* url) {
  const std::string scheme = "http://";
  if (text.compare(0, scheme.size(), scheme) != 0) {
    return false;
  }
  std::string rest = text.substr(scheme.size());
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  url->path = slash == std::string::npos ? "/" : rest.substr(slash);
  size_t colon = authority.find(':');
  url->host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    url->port = std::atoi(authority.c_str() + colon + 1);
    // Text that is not a number reads as 0 and is refused here, as is an empty port after the
    // colon.
    if (url->port <= 0 || url->port > 65535) {
      return false;
    }
  }
  return !url->host.empty();
}

// With no buffer or a zero length, just the length of the text is reported. Otherwise the text is
// cut to fit and terminated, and the length becomes the count copied: "http" into 3 characters
// gives "ht" and 2.
void CopyOut(const std::string& text, LPWSTR* out, DWORD* length) {
  if (*out == nullptr || *length == 0) {
    *length = static_cast<DWORD>(text.size());
    return;
  }
  // The length is at least 1 here, so taking one off for the terminator cannot wrap around.
  DWORD n = static_cast<DWORD>(text.size()) < *length - 1 ? static_cast<DWORD>(text.size()) : *length - 1;
  for (DWORD i = 0; i < n; ++i) {
    (*out)[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  }
  (*out)[n] = 0;
  *length = n;
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD /*accessType*/, LPCWSTR /*proxy*/, LPCWSTR /*bypass*/, DWORD /*flags*/) {
  auto* h = new Handle(Kind::Session);
  h->agent = Narrow(agent);
  return Insert(h);
}

BOOL InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD /*flags*/, URL_COMPONENTSW* components) {
  if (url == nullptr || components == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Url parsed;
  if (!ParseUrl(Narrow(url, length == 0 ? 0xFFFFFFFFu : length), &parsed)) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  components->nScheme = INTERNET_SCHEME_HTTP;
  components->nPort = static_cast<INTERNET_PORT>(parsed.port);
  CopyOut("http", &components->lpszScheme, &components->dwSchemeLength);
  CopyOut(parsed.host, &components->lpszHostName, &components->dwHostNameLength);
  CopyOut(parsed.path, &components->lpszUrlPath, &components->dwUrlPathLength);
  CopyOut("", &components->lpszUserName, &components->dwUserNameLength);
  CopyOut("", &components->lpszPassword, &components->dwPasswordLength);
  CopyOut("", &components->lpszExtraInfo, &components->dwExtraInfoLength);
  return TRUE;
}

HINTERNET InternetConnectW(HINTERNET session, LPCWSTR server, INTERNET_PORT port, LPCWSTR, LPCWSTR, DWORD service,
                           DWORD, DWORD_PTR) {
  Handle* s = Find(session, Kind::Session);
  if (s == nullptr || server == nullptr || service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  // No network traffic yet: the server name is neither looked up nor contacted until a request is
  // sent.
  auto* h = new Handle(Kind::Connection);
  h->host = Narrow(server);
  h->port = port == 0 ? INTERNET_DEFAULT_HTTP_PORT : port;
  h->parent = s;
  return Insert(h);
}

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR object, LPCWSTR version, LPCWSTR referrer,
                           LPCWSTR* acceptTypes, DWORD, DWORD_PTR) {
  Handle* c = Find(connection, Kind::Connection);
  if (c == nullptr) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  auto* h = new Handle(Kind::Request);
  h->parent = c;
  h->verb = verb != nullptr ? Narrow(verb) : "GET";
  h->object = object != nullptr && object[0] != 0 ? Narrow(object) : "/";
  h->version = version != nullptr ? Narrow(version) : "HTTP/1.0";
  h->referrer = Narrow(referrer);
  h->accept = acceptTypes != nullptr && acceptTypes[0] != nullptr ? Narrow(acceptTypes[0]) : "*/*";
  h->timeoutMs = c->parent->timeoutMs;
  return Insert(h);
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  // This call accepts a handle of whatever kind, so it searches the set itself. It cannot call
  // Find while holding the lock, because Find locks the same non-recursive mutex.
  std::lock_guard lock(g_mutex);
  auto* h = static_cast<Handle*>(handle);
  if (g_handles.count(h) == 0 || buffer == nullptr || length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (option == INTERNET_OPTION_SEND_TIMEOUT || option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
    h->timeoutMs = *static_cast<DWORD*>(buffer);
  }
  return TRUE;
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID, DWORD) {
  Handle* r = Find(request, Kind::Request);
  if (r == nullptr) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  const Handle* c = r->parent;
  std::string text = r->verb + " " + r->object + " " + r->version + "\r\n";
  text += "Host: " + c->host + "\r\n";
  if (!c->parent->agent.empty()) {
    text += "User-Agent: " + c->parent->agent + "\r\n";
  }
  text += "Accept: " + r->accept + "\r\n";
  if (!r->referrer.empty()) {
    text += "Referer: " + r->referrer + "\r\n";
  }
  // A length of 0 or 0xFFFFFFFF means that the headers run to their terminator. After headers that
  // end in CRLF, or none at all, the CRLF added next forms the empty line that ends the head.
  text += Narrow(headers, headersLength == 0xFFFFFFFFu || headersLength == 0 ? 0xFFFFFFFFu : headersLength);
  text += "\r\n";
  std::optional<std::string> answer = bg::net::HttpExchange(c->host.c_str(), c->port, text, r->timeoutMs, 1 << 20);
  if (!answer) {
    SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
    return FALSE;
  }
  // The body starts four characters after the first empty line; an answer without one counts as
  // having no body. The status line is not examined, so a 404 answer also returns TRUE.
  size_t end = answer->find("\r\n\r\n");
  r->body = end == std::string::npos ? std::string() : answer->substr(end + 4);
  r->readOffset = 0;
  r->sent = true;
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD, DWORD_PTR) {
  Handle* r = Find(request, Kind::Request);
  if (r == nullptr || available == nullptr || !r->sent) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  *available = static_cast<DWORD>(r->body.size() - r->readOffset);
  return TRUE;
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read) {
  Handle* r = Find(request, Kind::Request);
  if (r == nullptr || read == nullptr || (buffer == nullptr && toRead > 0) || !r->sent) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  // A body of 10 bytes read 4 at a time gives 4, 4, 2 and then 0. That last call still returns
  // TRUE; the count of 0 is what marks the end.
  size_t n = r->body.size() - r->readOffset;
  if (n > toRead) {
    n = toRead;
  }
  std::memcpy(buffer, r->body.data() + r->readOffset, n);
  r->readOffset += n;
  *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::lock_guard lock(g_mutex);
  auto* h = static_cast<Handle*>(handle);
  if (g_handles.erase(h) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Children keep a pointer to their parent; close them with it, as WinInet does.
  std::vector<Handle*> closing{h};
  for (Handle* child : g_handles) {
    if (child->parent == h || (child->parent != nullptr && child->parent->parent == h)) {
      closing.push_back(child);
    }
  }
  for (Handle* gone : closing) {
    g_handles.erase(gone);
  }
  for (Handle* gone : closing) {
    delete gone;
  }
  return TRUE;
}

BOOL InternetCheckConnectionW(LPCWSTR url, DWORD /*flags*/, DWORD /*reserved*/) {
  Url parsed;
  if (url == nullptr || !ParseUrl(Narrow(url), &parsed)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  // An empty request and a limit of 0 bytes leave just the connection to be tried, with a time-out
  // of 5 seconds.
  if (!bg::net::HttpExchange(parsed.host.c_str(), parsed.port, std::string(), 5000, 0)) {
    SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
    return FALSE;
  }
  return TRUE;
}
