// rescomp: compiles a resource manifest into an assembler file and a C++ table that the program links.
//
// Usage (see main.cpp): rescomp <manifest> <output.S> <output.cpp> <symbol prefix> [<depfile>]
//
// Manifest format (plain text, UTF-8, one entry per line; '#' starts a comment line; blank lines
// are ignored; file paths are relative to the manifest's folder and run to the end of the line):
//
//   <type> <id> <file>     a resource: <type> is a name (SKINDAT, SOUND, XML, ...; matched
//                          ignoring case, stored upper-case) or a number (10 = RT_RCDATA);
//                          <id> is a number (101) or a name
//   STRINGTABLE <file>     a string table file (any number of them; an id may appear once)
//
// String table file: one string per line, "<id><TAB><text>", the text UTF-8 with the escapes
// \n (line break), \r, \t and \\; '#' at the start of a line makes it a comment. The strings
// become UTF-16 and are read with LoadStringW.
//
// Output: <output.S> pulls each file in with .incbin (fast even for multi-megabyte files);
// <output.cpp> holds the table (type, id, start and end of each resource; the strings) and
// registers it with the platform at start-up. The depfile lists every input for Ninja.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/rescomp/rescomp.h"

namespace fs = std::filesystem;

namespace {

struct Resource {
  std::string typeName;  // empty when numeric
  unsigned typeId = 0;
  std::string name;      // empty when numeric
  unsigned id = 0;
  std::string path;      // absolute
};

// A refusal: caught by Run, which reports it.
struct Refusal {
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw Refusal{where + ": " + what};
}

bool ParseNumber(const std::string& s, unsigned* out) {
  if (s.empty() || s.size() > 9)
    return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  *out = v;
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return s;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos)
    return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// UTF-8 to UTF-16 code units; fails on invalid input.
bool Utf16(const std::string& s, std::vector<unsigned>* out) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    unsigned c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b >> 5) == 6) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b >> 4) == 14) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b >> 3) == 30) {
      c = b & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (extra > 0 && i + static_cast<size_t>(extra) >= s.size())
      return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (cb & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(0xD800 + (c >> 10));
      out->push_back(0xDC00 + (c & 0x3FF));
    } else {
      out->push_back(c);
    }
  }
  return true;
}

std::string Unescape(const std::string& s, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i == s.size())
      Fail(where, "backslash at the end of the line");
    switch (s[i]) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        Fail(where, std::string("unknown escape \\") + s[i]);
    }
  }
  return out;
}

void ReadStrings(const fs::path& file, std::map<unsigned, std::vector<unsigned>>* strings) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    Fail(file.string(), std::strerror(errno));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.string() + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    const size_t tab = line.find('\t');
    unsigned id;
    if (tab == std::string::npos || !ParseNumber(line.substr(0, tab), &id) || id > 0xFFFF)
      Fail(where, "expected <id><TAB><text> with an id from 0 to 65535");
    std::vector<unsigned> text;
    if (!Utf16(Unescape(line.substr(tab + 1), where), &text))
      Fail(where, "text is not valid UTF-8");
    if (!strings->emplace(id, std::move(text)).second)
      Fail(where, "string " + std::to_string(id) + " given twice");
  }
}

std::string WideLiteral(const std::string& ascii) {
  std::string out = "u\"";
  for (char c : ascii) {
    if (c == '"' || c == '\\')
      out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out)
    Fail(path, "cannot write");
}

}  // namespace

namespace {

void Compile(const std::vector<std::string>& args) {
  std::error_code error;
  const fs::path manifest = fs::absolute(args[0], error);
  if (error)
    Fail(args[0], error.message());
  const std::string asmPath = args[1];
  const std::string cppPath = args[2];
  const std::string prefix = args[3];
  for (char c : prefix)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      Fail(prefix, "symbol prefix must be letters, digits and _");

  std::ifstream in(manifest, std::ios::binary);
  if (!in)
    Fail(manifest.string(), std::strerror(errno));
  std::vector<Resource> resources;
  std::map<unsigned, std::vector<unsigned>> strings;
  std::vector<std::string> inputs{manifest.string()};
  std::set<std::string> seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = manifest.string() + ":" + std::to_string(number);
    line = Trim(line);
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    std::string type;
    words >> type;
    if (Upper(type) == "STRINGTABLE") {
      std::string rest;
      std::getline(words, rest);
      rest = Trim(rest);
      if (rest.empty())
        Fail(where, "STRINGTABLE needs a file");
      const fs::path file = manifest.parent_path() / rest;
      inputs.push_back(file.string());
      ReadStrings(file, &strings);
      continue;
    }
    std::string id, rest;
    words >> id;
    std::getline(words, rest);
    rest = Trim(rest);
    if (id.empty() || rest.empty())
      Fail(where, "expected <type> <id> <file>");
    Resource r;
    if (!ParseNumber(type, &r.typeId))
      r.typeName = Upper(type);
    if (!ParseNumber(id, &r.id))
      r.name = Upper(id);
    if ((r.typeName.empty() && r.typeId > 0xFFFF) || (r.name.empty() && r.id > 0xFFFF))
      Fail(where, "numbers run from 0 to 65535");
    const std::string key = r.typeName + "/" + std::to_string(r.typeId) + "/" + r.name + "/" + std::to_string(r.id);
    if (!seen.insert(key).second)
      Fail(where, "resource " + type + " " + id + " given twice");
    const fs::path file = fs::absolute(manifest.parent_path() / rest, error);
    if (error)
      Fail(where, "bad file name " + rest + ": " + error.message());
    const bool regular = fs::is_regular_file(file, error);
    if (error && error != std::errc::no_such_file_or_directory)
      Fail(where, "bad file name " + file.string() + ": " + error.message());
    if (!regular)
      Fail(where, "no such file: " + file.string());
    if (file.string().find_first_of("\"\n\\") != std::string::npos)
      Fail(where, "file path must not hold quotes, backslashes or line breaks");
    r.path = file.string();
    inputs.push_back(r.path);
    resources.push_back(r);
  }

  // The assembler file: each resource in read-only data, 16-byte aligned, with a NUL after it
  // (not counted in its size) so that text resources can be read as C strings.
  std::ostringstream s;
  s << "# Generated by rescomp from " << manifest.string() << "; do not edit.\n";
  s << "\t.section .rodata." << prefix << ",\"a\"\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string sym = prefix + "_" + std::to_string(i);
    s << "\t.balign 16\n\t.globl " << sym << "\n\t.hidden " << sym << "\n" << sym << ":\n";
    s << "\t.incbin \"" << resources[i].path << "\"\n";
    s << "\t.globl " << sym << "_end\n\t.hidden " << sym << "_end\n" << sym << "_end:\n\t.byte 0\n";
  }
  s << "\t.section .note.GNU-stack,\"\",@progbits\n";
  WriteFile(asmPath, s.str());

  std::ostringstream c;
  c << "// Generated by rescomp from " << manifest.string() << "; do not edit.\n";
  c << "#include \"platform/resource_table.h\"\n\n";
  c << "extern \"C\" {\n";
  for (size_t i = 0; i < resources.size(); ++i)
    c << "extern const unsigned char " << prefix << "_" << i << "[], " << prefix << "_" << i << "_end[];\n";
  c << "}\n\nnamespace {\n\n";
  c << "const BgResourceEntry kEntries[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    c << "    {" << (r.typeName.empty() ? "nullptr" : WideLiteral(r.typeName)) << ", " << r.typeId << ", "
      << (r.name.empty() ? "nullptr" : WideLiteral(r.name)) << ", " << r.id << ", " << prefix << "_" << i << ", "
      << prefix << "_" << i << "_end},\n";
  }
  if (resources.empty())
    c << "    {nullptr, 0, nullptr, 0, nullptr, nullptr},\n";
  c << "};\n\n";
  size_t n = 0;
  for (const auto& [id, text] : strings) {
    c << "const char16_t kString" << n++ << "[] = {";
    for (unsigned u : text)
      c << u << ", ";
    c << "0};\n";
  }
  c << "const BgStringEntry kStrings[] = {\n";
  n = 0;
  for (const auto& [id, text] : strings)
    c << "    {" << id << ", kString" << n++ << ", " << text.size() << "},\n";
  if (strings.empty())
    c << "    {0, nullptr, 0},\n";
  c << "};\n\n";
  c << "const BgResourceTable kTable = {kEntries, " << resources.size() << ", kStrings, " << strings.size() << "};\n\n";
  c << "struct Registrar {\n  Registrar() { bg::RegisterResourceTable(&kTable); }\n} registrar;\n\n";
  c << "}  // namespace\n";
  WriteFile(cppPath, c.str());

  if (args.size() == 5) {
    std::string dep = asmPath + ":";
    for (const std::string& input : inputs) {
      dep += " ";
      for (char ch : input) {
        if (ch == ' ' || ch == '#' || ch == '$')
          dep += '\\';
        dep += ch;
      }
    }
    WriteFile(args[4], dep + "\n");
  }
}

}  // namespace

namespace rescomp {

int Run(const std::vector<std::string>& args, std::string* message) {
  if (args.size() < 4 || args.size() > 5) {
    *message = "usage: rescomp <manifest> <output.S> <output.cpp> <symbol prefix> [<depfile>]";
    return 2;
  }
  try {
    Compile(args);
  } catch (const Refusal& refusal) {
    *message = "rescomp: " + refusal.message;
    return 1;
  } catch (const std::exception& failure) {
    // Anything else the file system or the streams throw is a refusal too, never an abort.
    *message = std::string("rescomp: ") + args[0] + ": " + failure.what();
    return 1;
  }
  return 0;
}

}  // namespace rescomp
