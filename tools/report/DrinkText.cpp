#include "DrinkText.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr int64_t kNanolitresPerMillilitre = 1000000;
constexpr int64_t kMaxNanolitres = 100000 * kNanolitresPerMillilitre;  // 100 l

// A number of digits with at most `decimals` of them after a point, scaled
// by 10^decimals: "12.5" with 1 is 125. At most 7 digits before the point,
// so that nothing it gives can overflow what is made of it.
bool ParseDecimal(const std::string& text, int decimals, int64_t* scaled) {
  int64_t value = 0;
  int before = 0, after = -1;  // after: -1 until the point
  for (char c : text) {
    if (c == '.' && after < 0) {
      after = 0;
    } else if (c >= '0' && c <= '9') {
      if (after < 0 ? ++before > 7 : ++after > decimals) return false;
      value = value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (before == 0 || after == 0) return false;
  for (int i = after < 0 ? 0 : after; i < decimals; ++i) value *= 10;
  *scaled = value;
  return true;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Number(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

// A volume in thousandths of a unit, nanolitres a thousandth.
struct VolumeUnit {
  const char* name;
  int64_t nanolitresPerThousandth;
};
constexpr VolumeUnit kUnits[] = {
    {"ml", 1000}, {"cl", 10000}, {"l", 1000000}, {"oz", 29570}};  // oz: 29.57 ml

// "330ml", "0.5l", "12oz": nanolitres, -1 when the text is none of them.
int64_t ParseVolume(const std::string& text) {
  const size_t unitAt = text.find_first_not_of("0123456789.");
  if (unitAt == std::string::npos) return -1;
  std::string unit = text.substr(unitAt);
  for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
  int64_t thousandths = 0;
  if (!ParseDecimal(text.substr(0, unitAt), 3, &thousandths)) return -1;
  for (const VolumeUnit& u : kUnits) {
    if (unit == u.name) return thousandths * u.nanolitresPerThousandth;
  }
  return -1;
}

// "5%", "12.5%", "80proof": hundredths of a per cent by volume, -1 when the
// text is none of them or over 100 %.
int64_t ParseStrength(const std::string& text) {
  int64_t tenths = 0;
  const std::string proof = "proof";
  if (!text.empty() && text.back() == '%') {
    if (!ParseDecimal(text.substr(0, text.size() - 1), 1, &tenths) || tenths > 1000) return -1;
    return tenths * 10;
  }
  if (text.size() > proof.size() &&
      text.compare(text.size() - proof.size(), proof.size(), proof) == 0) {
    if (!ParseDecimal(text.substr(0, text.size() - proof.size()), 1, &tenths) || tenths > 2000) {
      return -1;
    }
    return tenths * 5;  // proof is twice the per cent
  }
  return -1;
}

// The alcohol of a drink: grams, or a volume at a strength. An empty error
// when it was understood.
std::string ParseAlcohol(const std::string& text, int32_t* grams) {
  const std::string over = " g, over the " + Number(kMaxDrinkGrams) + " g a drink may hold";
  const size_t at = text.find('@');
  if (at == std::string::npos) {
    int64_t whole = 0;
    if (!ParseDecimal(text, 0, &whole)) {
      return "is not grams from 0 to " + Number(kMaxDrinkGrams) +
             " nor a volume at a strength such as 330ml@5%";
    }
    if (whole > kMaxDrinkGrams) {
      return ": " + Number(whole) + " g is over the " + Number(kMaxDrinkGrams) +
             " g a drink may hold";
    }
    *grams = int32_t(whole);
    return "";
  }
  const std::string volumeText = text.substr(0, at), strengthText = text.substr(at + 1);
  const int64_t nanolitres = ParseVolume(volumeText);
  if (nanolitres < 0) {
    return ": the volume " + Quoted(volumeText) +
           " is not a number of ml, cl, l or oz such as 330ml, 33cl, 0.5l or 12oz";
  }
  if (nanolitres == 0) return ": a volume of " + volumeText + " is no drink";
  if (nanolitres > kMaxNanolitres) return ": " + volumeText + " is more than 100 l";
  const std::string understood =
      ": " + volumeText + " is " +
      Number((nanolitres + kNanolitresPerMillilitre / 2) / kNanolitresPerMillilitre) + " ml";
  const int64_t strength = ParseStrength(strengthText);
  if (strength < 0) {
    return understood + ", but the strength " + Quoted(strengthText) +
           " is not a per cent by volume up to 100 such as 5% or 12.5%, nor a proof such as "
           "80proof";
  }
  const int64_t result = GramsOfVolume(nanolitres, strength);
  if (result > kMaxDrinkGrams) return ": " + text + " is " + Number(result) + over;
  *grams = int32_t(result);
  return "";
}

// The minute of a time; an empty error when it was understood.
std::string ParseTime(const std::string& text, const int32_t* firstMinute, int32_t* minute) {
  const std::string not_ = "is not a clock such as 20:00 nor a minute from 0 to " +
                           Number(kLastDrinkMinute) + " (past 1439: the next day)";
  const size_t colon = text.find(':');
  int64_t value = 0;
  if (colon == std::string::npos) {
    if (!ParseDecimal(text, 0, &value) || value > kLastDrinkMinute) return not_;
    *minute = int32_t(value);
    return "";
  }
  int64_t hours = 0, minutes = 0;
  if (colon == 0 || colon > 2 || text.size() != colon + 3 ||
      !ParseDecimal(text.substr(0, colon), 0, &hours) ||
      !ParseDecimal(text.substr(colon + 1), 0, &minutes) || hours > 23 || minutes > 59) {
    return not_;
  }
  value = hours * 60 + minutes;
  if (firstMinute != nullptr) {
    // On the first drink's day, and the next day when that is earlier.
    value += (*firstMinute / 1440) * 1440;
    if (value < *firstMinute) value += 1440;
    if (value > kLastDrinkMinute) {
      return ": " + text + " after the first drink comes to minute " + Number(value) +
             ", past the end of the next day";
    }
  }
  *minute = int32_t(value);
  return "";
}

}  // namespace

int64_t GramsOfVolume(int64_t nanolitres, int64_t strengthHundredths) {
  if (nanolitres <= 0 || strengthHundredths <= 0) return 0;
  // nl x (h / 10^4) x 0.789 g/ml / (10^6 nl/ml) = nl x h x 789 / 10^13.
  constexpr int64_t kDivisor = 10000000000000;
  const int64_t grams = (nanolitres * strengthHundredths * 789 + kDivisor / 2) / kDivisor;
  return grams > 0 ? grams : 1;
}

ParsedDrink ParseDrink(const std::string& text, const int32_t* firstMinute) {
  ParsedDrink parsed;
  const size_t slash1 = text.find('/');
  const size_t slash2 = slash1 == std::string::npos ? slash1 : text.find('/', slash1 + 1);
  if (slash2 == std::string::npos || text.find('/', slash2 + 1) != std::string::npos) {
    parsed.error = "a drink is time/alcohol/meal, such as 20:00/330ml@5%/0, not " + Quoted(text);
    return parsed;
  }
  auto separated = [](const std::string& why) {
    return why.empty() || why[0] == ':' ? why : " " + why;
  };
  std::string why = ParseTime(text.substr(0, slash1), firstMinute, &parsed.drink.timeMinutes);
  if (!why.empty()) {
    parsed.error = "the time of " + Quoted(text) + separated(why);
    return parsed;
  }
  why = ParseAlcohol(text.substr(slash1 + 1, slash2 - slash1 - 1), &parsed.drink.grams);
  if (!why.empty()) {
    parsed.error = "the alcohol of " + Quoted(text) + separated(why);
    return parsed;
  }
  const std::string meal = text.substr(slash2 + 1);
  if (meal != "0" && meal != "1") {
    parsed.error = "the meal of " + Quoted(text) + " is not 1 (with a meal) or 0 (without)";
    return parsed;
  }
  parsed.drink.withMeal = meal == "1" ? 1 : 0;
  parsed.ok = true;
  return parsed;
}
