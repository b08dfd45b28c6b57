// The resource compiler: reads a resource script and writes a C++ source
// that links the files it lists into the executable as one
// platform::ResourceModule.
//
//   rcc [-I dir]... [--depfile file] [--symbol name] script.rc output.cpp
//
// A script holds one resource a line:   id TYPE [flags] "file"
//   id    a number from 1 to 65535, or a name (stored upper case)
//   TYPE  ICON (stored as the group-icon type 14, holding the whole .ico
//         file), RCDATA (type 10), another number, or a name (upper case)
//   flags the old memory options (PRELOAD, DISCARDABLE, ...), ignored
//   file  relative to the script, else to each -I folder in turn; no
//         control characters, and no backslash at the end
// Comments are // and /* */. Preprocessor lines are refused: ids are numbers
// or names written out, never symbols. Errors name the file and line, and
// leave no output behind.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kGroupIcon = 14;
constexpr int kRcData = 10;

struct Key {
  int id = 0;        // 0: named
  std::string name;  // upper case
  bool operator<(const Key& other) const {
    return id != other.id ? id < other.id : name < other.name;
  }
};

struct Resource {
  Key type;
  Key name;
  fs::path file;
  std::vector<unsigned char> bytes;
};

class Failure {
 public:
  explicit Failure(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

struct Options {
  std::vector<fs::path> includes;
  std::string depfile;
  std::string symbol = "kExecutableResources";
  fs::path script;
  fs::path output;
};

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsIdentifier(const std::string& word) {
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Text for a // comment of the generated source: printable ASCII as it is,
// every other byte and the backslash (at the end of a line it would splice
// the next one in) as \xNN.
std::string CommentText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
      out += escaped;
    }
  }
  return out;
}

// The body of a string literal: printable ASCII as it is, quotes and
// backslashes escaped, every other byte as a three-digit octal escape
// (which, unlike \x, cannot swallow the characters after it).
std::string StringText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(byte));
      out += escaped;
    }
  }
  return out;
}

bool IsFlag(const std::string& word) {
  static const std::set<std::string> kFlags = {"PRELOAD",     "LOADONCALL", "FIXED", "MOVEABLE",
                                               "DISCARDABLE", "PURE",       "IMPURE"};
  return kFlags.count(Upper(word)) != 0;
}

// The script's text with comments blanked out, line breaks kept so that
// line numbers stay right.
std::string StripComments(const std::string& text, const std::string& where) {
  std::string out;
  out.reserve(text.size());
  int line = 1;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      inString = false;  // an open string is reported by the line's parser
      out += c;
    } else if (inString) {
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        out += c;
        c = text[++i];
      } else if (c == '"') {
        inString = false;
      }
      out += c;
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      --i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const int opened = line;
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) {
        throw Failure(where + ":" + std::to_string(opened) + ": error: unterminated comment");
      }
      for (size_t j = i; j < end + 2; ++j) {
        if (text[j] == '\n') {
          ++line;
          out += '\n';
        }
      }
      out += ' ';
      i = end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Words of one line: bare words, and quoted strings (with \\ and \" escapes)
// marked by a leading quote.
std::vector<std::string> Words(const std::string& line, const std::string& where) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++i;
    } else if (c == '"') {
      std::string word = "\"";
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) throw Failure(where + ": error: unterminated string");
      words.push_back(word);
    } else {
      size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
             line[i] != '"' && line[i] != ',') {
        ++i;
      }
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

Key ParseKey(const std::string& word, const std::string& where, const char* what) {
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
    if (word.size() > 5 || !std::all_of(word.begin(), word.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      throw Failure(where + ": error: " + what + " '" + word + "' is not a number from 1 to 65535");
    }
    int id = std::stoi(word);
    if (id < 1 || id > 65535) {
      throw Failure(where + ": error: " + what + " '" + word + "' is not a number from 1 to 65535");
    }
    return {id, ""};
  }
  if (!IsIdentifier(word)) {
    throw Failure(where + ": error: " + what + " '" + word + "' is neither a number nor a name");
  }
  return {0, Upper(word)};
}

std::optional<std::vector<unsigned char>> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

fs::path Locate(const std::string& name, const Options& options) {
  fs::path relative(name);
  if (relative.is_absolute()) return relative;
  std::vector<fs::path> folders{options.script.parent_path()};
  folders.insert(folders.end(), options.includes.begin(), options.includes.end());
  for (const fs::path& folder : folders) {
    fs::path candidate = folder / relative;
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return options.script.parent_path() / relative;
}

bool LooksLikeIcon(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0 &&
         (bytes[4] | bytes[5]) != 0;
}

std::vector<Resource> Parse(const Options& options) {
  const std::string scriptName = options.script.string();
  auto text = ReadFile(options.script);
  if (!text) throw Failure(scriptName + ": error: cannot read the script");
  std::istringstream lines(StripComments(std::string(text->begin(), text->end()), scriptName));

  std::vector<Resource> resources;
  std::set<std::pair<Key, Key>> seen;
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string where = scriptName + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      throw Failure(where +
                    ": error: preprocessor lines are not supported; write ids as numbers or names");
    }
    std::vector<std::string> words = Words(line, where);
    if (words.size() < 3 || words.back()[0] != '"') {
      throw Failure(where + ": error: expected 'id TYPE \"file\"'");
    }
    for (size_t i = 2; i + 1 < words.size(); ++i) {
      if (!IsFlag(words[i])) {
        throw Failure(where + ": error: unexpected '" + words[i] + "' before the file name");
      }
    }
    Resource resource;
    resource.name = ParseKey(words[0], where, "resource id");
    if (words[1][0] == '"') throw Failure(where + ": error: expected a resource type");
    const std::string type = Upper(words[1]);
    if (type == "ICON") {
      resource.type = {kGroupIcon, ""};
    } else if (type == "RCDATA") {
      resource.type = {kRcData, ""};
    } else {
      resource.type = ParseKey(words[1], where, "resource type");
    }
    const std::string fileName = words.back().substr(1);
    if (fileName.empty()) throw Failure(where + ": error: empty file name");
    if (std::any_of(fileName.begin(), fileName.end(), IsControl)) {
      throw Failure(where + ": error: the file name holds a control character");
    }
    if (fileName.back() == '\\') {
      throw Failure(where + ": error: the file name ends in a backslash");
    }
    resource.file = Locate(fileName, options);
    auto bytes = ReadFile(resource.file);
    if (!bytes) throw Failure(where + ": error: cannot read '" + fileName + "'");
    if (type == "ICON" && !LooksLikeIcon(*bytes)) {
      throw Failure(where + ": error: '" + fileName + "' is not an icon file");
    }
    resource.bytes = std::move(*bytes);
    if (!seen.insert({resource.type, resource.name}).second) {
      throw Failure(where + ": error: resource " + words[0] + " of type " + words[1] +
                    " is defined twice");
    }
    resources.push_back(std::move(resource));
  }
  return resources;
}

std::string WideLiteral(const std::string& upperName) {
  return "u\"" + StringText(upperName) + "\"";
}

std::string Source(const std::vector<Resource>& resources, const Options& options) {
  std::ostringstream out;
  out << "// Made by rcc from " << CommentText(options.script.filename().string())
      << "; do not edit.\n"
      << "#include <platform/resources.h>\n\n"
      << "#include <cstdint>\n\nnamespace {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const auto& bytes = resources[i].bytes;
    out << "\n// " << CommentText(resources[i].file.filename().string()) << "\n";
    // An empty file still gets an address: a null pointer reads as failure.
    out << "alignas(4) const uint8_t kData" << i << "[" << std::max<size_t>(bytes.size(), 1)
        << "] = {";
    for (size_t j = 0; j < bytes.size(); ++j) {
      out << (j % 16 == 0 ? "\n    " : " ") << unsigned(bytes[j]) << ",";
    }
    out << "\n};\n";
  }
  out << "\n}  // namespace\n\n";
  if (!resources.empty()) {
    out << "static const platform::ResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
      const Resource& r = resources[i];
      out << "    {" << r.type.id << ", "
          << (r.type.id ? std::string("nullptr") : WideLiteral(r.type.name)) << ", " << r.name.id
          << ", " << (r.name.id ? std::string("nullptr") : WideLiteral(r.name.name)) << ", kData"
          << i << ", " << r.bytes.size() << "u},\n";
    }
    out << "};\n\n";
  }
  out << "extern const platform::ResourceModule " << options.symbol << ";\n"
      << "const platform::ResourceModule " << options.symbol << " = {"
      << (resources.empty() ? "nullptr, 0" : "kEntries, " + std::to_string(resources.size()))
      << "};\n";
  return out.str();
}

// A path as make reads it in a depfile; a line break in it cannot be
// written there at all.
std::string DepfilePath(const fs::path& path) {
  std::string out;
  for (char c : path.string()) {
    if (IsControl(c)) {
      throw Failure(path.string() + ": error: a control character in a path of the depfile");
    }
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Written beside the target and renamed over it, so that a failed run never
// leaves half a file.
void WriteAtomically(const fs::path& path, const std::string& content) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw Failure(path.string() + ": error: cannot write");
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    throw Failure(path.string() + ": error: cannot write");
  }
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw Failure("rcc: error: " + arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-I") {
      options.includes.emplace_back(value());
    } else if (arg.rfind("-I", 0) == 0) {
      options.includes.emplace_back(arg.substr(2));
    } else if (arg == "--depfile") {
      options.depfile = value();
    } else if (arg == "--symbol") {
      options.symbol = value();
      if (!IsIdentifier(options.symbol)) throw Failure("rcc: error: bad symbol name");
    } else if (!arg.empty() && arg[0] == '-') {
      throw Failure("rcc: error: unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    throw Failure("usage: rcc [-I dir]... [--depfile file] [--symbol name] script.rc output.cpp");
  }
  options.script = positional[0];
  options.output = positional[1];
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options = ParseArguments(argc, argv);
    std::vector<Resource> resources = Parse(options);
    // The depfile's text first: a path it cannot hold fails before any
    // output is written.
    std::string deps;
    if (!options.depfile.empty()) {
      deps = DepfilePath(options.output) + ":";
      deps += " " + DepfilePath(options.script);
      for (const Resource& r : resources) deps += " \\\n  " + DepfilePath(r.file);
    }
    WriteAtomically(options.output, Source(resources, options));
    if (!options.depfile.empty()) WriteAtomically(options.depfile, deps + "\n");
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s\n", failure.message().c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rcc: error: %s\n", error.what());
    return 1;
  }
}
