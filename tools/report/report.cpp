// tipsograph-report [--log T/A/M,... --weight KG --sex man|woman]
//                   [--limit L] [--csv | --json | --line] [--png FILE [--scale N]]
//
// The estimated blood alcohol of a drink log, step by step from the first
// drink until it is back at zero: a short summary in words (the default),
// its two times in one line, one CSV row per step, or JSON with both;
// --png also writes the device screen for the log. The log is the
// program's own, read from its store without ever writing it, or the one
// given with --log.
#include <windows.h>

#include <platform/registry_reader.h>
#include <platform/version.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DrinkText.h"
#include "ReportFormat.h"
#include "Shot.h"
#include "estimator/DrinkLog.h"
#include "estimator/Report.h"
#include "settings/Settings.h"

namespace {

constexpr char kTool[] = "tipsograph-report";
// Where the program keeps its log: its settings key under HKEY_CURRENT_USER.
constexpr WCHAR kLogKey[] = TEXT("Software\\Morvel\\Tipsograph");

constexpr char kUsage[] =
    "usage: tipsograph-report [--log T/A/M,... --weight KG --sex man|woman]\n"
    "         [--limit L] [--csv | --json | --line] [--png FILE [--scale N]]\n"
    "  --log      up to 16 drinks in list order, each time/alcohol/meal, e.g.\n"
    "             20:00/330ml@5%/0,20:45/13/1 (default: the program's own log)\n"
    "             time: a clock, 20:00, or a minute of the day, 0 to 2879 (past\n"
    "               1439: the next day); a clock earlier than the first drink's,\n"
    "               and in the estimate any drink listed after the first at an\n"
    "               earlier minute, is taken as the next day, after midnight\n"
    "             alcohol: grams of pure alcohol, 0 to 200, or a volume at a\n"
    "               strength: 330ml, 33cl, 0.5l or 12oz (US, 29.57 ml) at 5% or\n"
    "               80proof, one decimal at most; volume x strength x 0.789 g/ml,\n"
    "               to the nearest gram and at least 1 g (330ml@5% is 13 g)\n"
    "             meal: 1 with a meal, 0 without\n"
    "  --weight   body weight in kg, 1 to 200 (with --log)\n"
    "  --sex      man or woman (with --log)\n"
    "  --limit    the limit the words are about: 0.0 to 1.0 g/L in tenths, the\n"
    "             same in permille (0.5permille), or a per cent of blood\n"
    "             alcohol (0.08% is 0.8 g/L); default 0.5, the chart's own, which\n"
    "             the screen keeps; at or above the limit is above\n"
    "  --csv      one row per five-minute step: clock, minutes, mg/L by the chart,\n"
    "             by one body, by the standard estimate and the answer (the\n"
    "             largest of them), 1 when the answer is at or above the limit\n"
    "  --json     the summary of every series and the steps\n"
    "  --line     the answer's two times in one line, as the web page shows them\n"
    "  --png      also write the device screen for the log to FILE, N times its\n"
    "             size (--scale, 1 to 16)\n"
    "  --version  the version\n"
    "exit status: 0 the report was printed; 1 the program's log could not be read,\n"
    "or the report or the picture could not be written; 2 a bad option or value\n";

struct Options {
  enum class Form { kSummary, kLine, kCsv, kJson } form = Form::kSummary;
  bool haveLog = false;
  DrinkLog log{};
  bool haveWeight = false;
  bool haveSex = false;
  int32_t limit = 500;  // mg/L, for the words and rows; the screen keeps its own
  std::string limitText;
  std::string png;
  int scale = 0;  // 0: not given
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", kTool, message.c_str(), kUsage);
  std::exit(2);
}

bool ParseInt(const std::string& text, long low, long high, long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// A number with at most `decimals` decimals, scaled by 10^decimals, from 0
// to high: "0.5" with 1 is 5.
bool ParseFixed(const std::string& text, int decimals, long high, long* scaled) {
  const size_t dot = text.find('.');
  long whole = 0, fraction = 0;
  if (dot == std::string::npos) {
    if (!ParseInt(text, 0, high, &whole)) return false;
  } else if (dot + 1 == text.size() || text.size() - dot - 1 > size_t(decimals) ||
             !ParseInt(text.substr(0, dot), 0, high, &whole) ||
             !ParseInt(text.substr(dot + 1), 0, 999999, &fraction)) {
    return false;
  }
  const size_t given = dot == std::string::npos ? 0 : text.size() - dot - 1;
  for (size_t i = given; i < size_t(decimals); ++i) fraction *= 10;
  for (int i = 0; i < decimals; ++i) whole *= 10;
  if (whole + fraction > high) return false;
  *scaled = whole + fraction;
  return true;
}

// The limit in mg/L: "0.5" g/L or "0.5permille" in tenths, "0.08%" in
// hundredths of a per cent; -1 for anything else.
int32_t ParseLimit(const std::string& text) {
  long scaled = 0;
  const std::string permille = "permille";
  if (!text.empty() && text.back() == '%') {
    return ParseFixed(text.substr(0, text.size() - 1), 2, 10, &scaled) ? int32_t(scaled * 100) : -1;
  }
  std::string number = text;
  if (text.size() > permille.size() &&
      text.compare(text.size() - permille.size(), permille.size(), permille) == 0) {
    number = text.substr(0, text.size() - permille.size());
  }
  return ParseFixed(number, 1, 10, &scaled) ? int32_t(scaled * 100) : -1;
}

// "20:00/13/0,20:30/330ml@5%/0"; the empty text is an empty log.
void ParseLog(const std::string& text, DrinkLog* log) {
  log->drinkCount = 0;
  if (text.empty()) return;
  for (size_t from = 0;;) {
    const size_t comma = text.find(',', from);
    if (log->drinkCount == kMaxDrinks) Fail("--log holds more than 16 drinks");
    const ParsedDrink parsed =
        ParseDrink(text.substr(from, comma - from),
                   log->drinkCount == 0 ? nullptr : &log->drinks[0].timeMinutes);
    if (!parsed.ok) Fail("--log: " + parsed.error);
    log->drinks[log->drinkCount++] = parsed.drink;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

Options Parse(int argc, char** argv) {
  Options options;
  bool formGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    auto form = [&](Options::Form chosen) {
      if (formGiven) Fail("--csv, --json and --line go one at a time");
      formGiven = true;
      options.form = chosen;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("%s %s\n", kTool, PLATFORM_PROGRAM_VERSION);
      std::exit(0);
    } else if (arg == "--log") {
      if (options.haveLog) Fail("--log is given twice");
      options.haveLog = true;
      ParseLog(value(), &options.log);
    } else if (arg == "--weight") {
      long weight = 0;
      std::string text = value();
      if (!ParseInt(text, 1, 200, &weight)) Fail("--weight " + text + " is not 1 to 200 kg");
      options.log.weightKg = int32_t(weight);
      options.haveWeight = true;
    } else if (arg == "--sex") {
      std::string text = value();
      if (text != "man" && text != "woman") Fail("--sex is man or woman, not \"" + text + "\"");
      options.log.sex = text == "man" ? 1 : 0;
      options.haveSex = true;
    } else if (arg == "--limit") {
      const std::string text = value();
      options.limit = ParseLimit(text);
      if (options.limit < 0) {
        Fail("--limit " + text +
             " is not 0.0 to 1.0 g/L in tenths (or permille), nor 0.00% to 0.10% in hundredths");
      }
      options.limitText = text;
    } else if (arg == "--csv") {
      form(Options::Form::kCsv);
    } else if (arg == "--json") {
      form(Options::Form::kJson);
    } else if (arg == "--line") {
      form(Options::Form::kLine);
    } else if (arg == "--png") {
      options.png = value();
      if (options.png.empty()) Fail("--png needs a file name");
    } else if (arg == "--scale") {
      long scale = 0;
      std::string text = value();
      if (!ParseInt(text, 1, 16, &scale)) Fail("--scale " + text + " is not 1 to 16");
      options.scale = int(scale);
    } else {
      Fail("unknown option \"" + arg + "\"");
    }
  }
  if (options.haveLog && (!options.haveWeight || !options.haveSex)) {
    Fail("--log needs --weight and --sex");
  }
  if (!options.haveLog && (options.haveWeight || options.haveSex)) {
    Fail("--weight and --sex go with --log");
  }
  if (options.scale != 0 && options.png.empty()) Fail("--scale goes with --png");
  // A per cent of blood alcohol is counted in several ways; say which.
  if (!options.limitText.empty() && options.limitText.back() == '%') {
    std::fprintf(stderr, "%s: --limit %s is taken as %s g/L, %s g of alcohol in 100 ml of blood\n",
                 kTool, options.limitText.c_str(), GramsPerLitre(options.limit).c_str(),
                 options.limitText.substr(0, options.limitText.size() - 1).c_str());
  }
  options.log.limit = 500;
  return options;
}

// The program's own log as its store holds it now, read the way the program
// reads it at start. Exits 1 when the store cannot be read; it is never
// changed.
DrinkLog StoredLog() {
  platform::registry::ReadOnlyHive hive;
  using Status = platform::registry::ReadOnlyHive::Status;
  switch (hive.Read()) {
    case Status::kRead:
      break;
    case Status::kAbsent:
      std::fprintf(stderr, "%s: no log saved yet in %s; this is the log of a first start\n", kTool,
                   hive.file().c_str());
      break;
    case Status::kNoHome:
      std::fprintf(stderr, "%s: no home folder to find the program's log in\n", kTool);
      std::exit(1);
    case Status::kUnreadable:
      std::fprintf(stderr, "%s: cannot read the program's log in %s (%s); it is left as it is\n",
                   kTool, hive.file().c_str(), hive.why().c_str());
      std::exit(1);
  }
  return LoadDrinkLog([&](const char* name, char* buffer) {
    WCHAR wide[kSettingBufferSize] = {};
    for (size_t i = 0; name[i] != 0 && i + 1 < kSettingBufferSize; ++i) {
      wide[i] = WCHAR(static_cast<unsigned char>(name[i]));
    }
    BYTE data[kSettingBufferSize];
    DWORD size = sizeof data;
    if (hive.Query(kLogKey, wide, nullptr, data, &size) != ERROR_SUCCESS) return false;
    return SettingText(data, size, buffer) != 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  const DrinkLog log = options.haveLog ? options.log : StoredLog();
  // The words follow the limit asked for; the screen keeps the chart's.
  DrinkLog reported = log;
  reported.limit = options.limit;
  const CurveReport report = ReportCurve(reported);
  // The rows say nothing for a log that admits no estimate: stderr says why.
  if (report.estimate != Estimate::kMade && options.form == Options::Form::kCsv) {
    std::fprintf(stderr, "%s: %s\n", kTool, NoEstimateText(log, report).c_str());
  }

  std::string text;
  switch (options.form) {
    case Options::Form::kSummary:
      text = SummaryText(reported, report);
      break;
    case Options::Form::kLine:
      text = ReportLine(report) + "\n";
      break;
    case Options::Form::kCsv:
      text = CsvText(report);
      break;
    case Options::Form::kJson:
      text = JsonText(reported, report);
      break;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: could not write the report\n", kTool);
    return 1;
  }
  if (options.png.empty()) return 0;
  ShotRequest shot;
  shot.output = options.png;
  shot.scale = options.scale == 0 ? 1 : options.scale;
  shot.log = &log;
  return TakeShot(shot, kTool);
}
