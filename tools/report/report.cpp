// tipsograph-report [--log T/G/M,... --weight KG --sex man|woman]
//                   [--limit G] [--csv | --json] [--png FILE [--scale N]]
//
// The estimated blood alcohol of a drink log, step by step from the first
// drink until it is back at zero: a short summary in words (the default),
// one CSV row per step, or JSON with both; --png also writes the device
// screen for the log. The log is the program's own, read from its store
// without ever writing it, or the one given with --log (each drink the
// minute of the day, the grams of pure alcohol or a volume and strength,
// and 1 with a meal or 0).
#include <windows.h>

#include <platform/registry_reader.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    "usage: tipsograph-report [--log T/G/M,... --weight KG --sex man|woman]\n"
    "                         [--limit G] [--csv | --json] [--png FILE [--scale N]]\n"
    "  --log     the drinks, each minute of the day/alcohol/1 with a meal or 0, in list\n"
    "            order, e.g. 735/20/1,750/330ml@5%/0 (default: the program's own log);\n"
    "            the alcohol is grams of pure alcohol (0 to 200), or millilitres at a\n"
    "            strength in percent by volume, worked out as ml x percent / 100 x 0.789\n"
    "            and rounded to the nearest gram (330ml@5% is 13 g)\n"
    "  --weight  body weight in kg, 1 to 200 (with --log)\n"
    "  --sex     man or woman (with --log)\n"
    "  --limit   the limit the words are about, in g/L: 0.0 to 1.0 in tenths (default\n"
    "            0.5, the chart's own; the screen keeps 0.5)\n"
    "  --csv     one row per five-minute step: clock, minutes, mg/L as the chart adds\n"
    "            each drink, mg/L as one body eliminates them all, above the limit\n"
    "  --json    the summary of both and the steps\n"
    "  --png     also write the device screen for the log to FILE, scaled N times (1 to 16)\n";

struct Options {
  enum class Form { kSummary, kCsv, kJson } form = Form::kSummary;
  bool haveLog = false;
  DrinkLog log{};
  bool haveWeight = false;
  bool haveSex = false;
  int32_t limit = 500;  // mg/L, for the words and rows; the screen keeps its own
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

// A number with at most one decimal, in tenths: "5" 50, "4.5" 45.
bool ParseTenths(const std::string& text, long high, long* tenths) {
  const size_t dot = text.find('.');
  long whole = 0, tenth = 0;
  if (dot == std::string::npos) {
    if (!ParseInt(text, 0, high / 10, &whole)) return false;
  } else if (dot + 2 != text.size() || !ParseInt(text.substr(0, dot), 0, high / 10, &whole) ||
             !ParseInt(text.substr(dot + 1), 0, 9, &tenth)) {
    return false;
  }
  if (whole * 10 + tenth > high) return false;
  *tenths = whole * 10 + tenth;
  return true;
}

// Grams of pure alcohol, "20", or a volume at a strength, "330ml@5%" or
// "125ml@12.5%": ml x percent / 100 x 0.789 g/ml, to the nearest gram.
bool ParseAlcohol(const std::string& text, long* grams) {
  const size_t at = text.find("ml@");
  if (at == std::string::npos) return ParseInt(text, 0, 200, grams);
  if (text.empty() || text.back() != '%') return false;
  long millilitres = 0, percentTenths = 0;
  if (!ParseInt(text.substr(0, at), 1, 100000, &millilitres) ||
      !ParseTenths(text.substr(at + 3, text.size() - at - 4), 1000, &percentTenths)) {
    return false;
  }
  // ml x (tenths / 10) / 100 x (789 / 1000) = ml x tenths x 789 / 10^6.
  const long long product = (long long)millilitres * percentTenths * 789;
  const long long rounded = (product + 500000) / 1000000;
  if (rounded > 200) return false;
  *grams = long(rounded);
  return true;
}

// "735/20/1,750/12/0"; the empty text is an empty log.
void ParseLog(const std::string& text, DrinkLog* log) {
  log->drinkCount = 0;
  if (text.empty()) return;
  for (size_t from = 0;;) {
    size_t comma = text.find(',', from);
    std::string drink = text.substr(from, comma - from);
    if (log->drinkCount == kMaxDrinks) Fail("--log holds more than 16 drinks");
    size_t slash1 = drink.find('/');
    size_t slash2 = slash1 == std::string::npos ? slash1 : drink.find('/', slash1 + 1);
    if (slash2 == std::string::npos || drink.find('/', slash2 + 1) != std::string::npos) {
      Fail("a drink of --log is minutes/grams/meal, not \"" + drink + "\"");
    }
    long minutes = 0, grams = 0, meal = 0;
    if (!ParseInt(drink.substr(0, slash1), 0, 2879, &minutes)) {
      Fail("the time of \"" + drink +
           "\" is not a minute from 0 to 2879 (past 1439: the next day)");
    }
    if (!ParseAlcohol(drink.substr(slash1 + 1, slash2 - slash1 - 1), &grams)) {
      Fail("the alcohol of \"" + drink +
           "\" is not grams from 0 to 200, nor millilitres at a strength such as 330ml@5% "
           "that comes to 200 g or less");
    }
    if (!ParseInt(drink.substr(slash2 + 1), 0, 1, &meal)) {
      Fail("the meal of \"" + drink + "\" is not 1 (with a meal) or 0 (without)");
    }
    log->drinks[log->drinkCount++] = {int32_t(minutes), int32_t(grams), int32_t(meal)};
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
      if (formGiven) Fail("--csv and --json go one at a time");
      formGiven = true;
      options.form = chosen;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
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
      long tenths = 0;
      std::string text = value();
      if (!ParseTenths(text, 10, &tenths)) {
        Fail("--limit " + text + " is not 0.0 to 1.0 g/L in tenths");
      }
      options.limit = int32_t(tenths * 100);
    } else if (arg == "--csv") {
      form(Options::Form::kCsv);
    } else if (arg == "--json") {
      form(Options::Form::kJson);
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
