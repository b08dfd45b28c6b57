#include "description.h"

#include <cstdint>
#include <string>

#include "estimator/DrinkLog.h"
#include "estimator/ScreenLayout.h"
#include "log_numbers.h"
#include "page_requests.h"

namespace {

// The screen's controls in the order the page lays its buttons (and a
// keyboard reaches them); the rows' after these. A destructive control
// takes drinks out of the list or ends the program: a host that helps an
// imprecise finger onto a control near it never helps it onto one of these.
struct NamedControl {
  const char* name;
  RECT ScreenLayout::*rect;
  bool destructive;
};
constexpr NamedControl kControls[] = {
    {"man", &ScreenLayout::maleButton, false},
    {"woman", &ScreenLayout::femaleButton, false},
    {"weight up", &ScreenLayout::weightUp, false},
    {"weight down", &ScreenLayout::weightDown, false},
    {"reset", &ScreenLayout::resetButton, true},
    {"close", &ScreenLayout::closeButton, true},
    {"time up", &ScreenLayout::timeUp, false},
    {"time down", &ScreenLayout::timeDown, false},
    {"grams up", &ScreenLayout::gramsUp, false},
    {"grams down", &ScreenLayout::gramsDown, false},
    {"meal", &ScreenLayout::mealToggle, false},
    {"add", &ScreenLayout::addButton, false}};

// Each row's controls, named after what they do and the row; both take the
// row's drink out of the list.
struct RowControl {
  const char* name;
  RECT (ScreenLayout::*rects)[kMaxDrinks];
};
constexpr RowControl kRowControls[] = {{"delete", &ScreenLayout::rowDelete},
                                       {"edit", &ScreenLayout::rowEdit}};

// The text is written by appending: names here are the program's own
// words, and no character of theirs needs escaping.
class Json {
 public:
  Json& Text(const char* text) {
    Comma();
    out_ += '"';
    out_ += text;
    out_ += '"';
    return *this;
  }
  Json& Key(const char* name) {
    Text(name);
    out_ += ':';
    fresh_ = true;
    return *this;
  }
  Json& Bool(bool value) {
    Comma();
    out_ += value ? "true" : "false";
    return *this;
  }
  Json& Number(int32_t value) {
    Comma();
    out_ += std::to_string(value);
    return *this;
  }
  Json& Open(char bracket) {
    Comma();
    out_ += bracket;
    fresh_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    out_ += bracket;
    fresh_ = false;
    return *this;
  }
  Json& Rect(const RECT& r) {
    Open('[').Number(r.left).Number(r.top).Number(r.right).Number(r.bottom);
    return Close(']');
  }
  Json& Range(int32_t low, int32_t high) { return Open('[').Number(low).Number(high).Close(']'); }
  const std::string& Done() const { return out_; }

 private:
  // A comma before every item but the first of an object or a list.
  void Comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }

  std::string out_;
  bool fresh_ = true;
};

std::string Describe() {
  Json json;
  json.Open('{').Key("controls").Open('[');
  for (const NamedControl& control : kControls) {
    json.Open('{').Key("name").Text(control.name).Key("rect").Rect(kScreenLayout.*control.rect);
    json.Key("destructive").Bool(control.destructive).Close('}');
  }
  for (const RowControl& control : kRowControls) {
    for (int row = 0; row < kMaxDrinks; ++row) {
      std::string name = control.name;
      name += ' ';
      name += std::to_string(row);
      json.Open('{').Key("name").Text(name.c_str());
      json.Key("rect").Rect((kScreenLayout.*control.rects)[row]).Key("row").Number(row);
      json.Key("destructive").Bool(true).Close('}');
    }
  }
  json.Close(']');

  json.Key("limits").Open('{').Key("drinks").Number(kMaxDrinks);
  json.Key("grams").Range(kMinGrams, kMaxGrams).Key("weightKg").Range(kMinWeightKg, kMaxWeightKg);
  json.Key("typedWeightKg").Range(kLeastTypedWeightKg, kMaxWeightKg);
  json.Key("limit").Range(0, kMostLimit).Key("limitStep").Number(kLimitStep);
  json.Close('}');
  const DrinkEntry& firstDrink = kFirstStartLog.drinks[0];
  json.Key("firstStart").Open('{').Key("limit").Number(kFirstStartLog.limit);
  json.Key("drink").Open('[').Number(firstDrink.timeMinutes).Number(firstDrink.grams);
  json.Number(firstDrink.withMeal).Close(']').Close('}');
  json.Key("requests").Open('{');
  for (const NamedRequest& request : kNamedRequests) {
    json.Key(request.name).Number(int32_t(request.kind));
  }
  json.Close('}').Key("quickDrinks").Open('[');
  for (const QuickDrink& drink : kQuickDrinks) {
    json.Open('{').Key("name").Text(drink.name).Key("ml").Number(drink.millilitres);
    json.Key("strengthTenths").Number(drink.strengthTenths);
    json.Key("grams").Number(QuickDrinkGrams(drink));
    json.Close('}');
  }
  json.Close(']').Key("volumeUnits").Open('[');
  for (const char* unit : kVolumeUnits) json.Text(unit);
  json.Close(']');
  json.Key("sex").Open('{').Key("man").Number(kMan).Key("woman").Number(kWoman).Close('}');
  json.Key("reset").Open('{').Key("sex").Number(kFirstStartLog.sex);
  json.Key("weightKg").Number(kFirstStartLog.weightKg).Close('}');

  json.Key("log").Open('{').Key("numbers").Open('[');
  for (const LogNumber& number : kLogNumbers) json.Text(number.name);
  json.Close(']').Key("count").Text(kCountName).Key("drink").Open('[');
  for (const DrinkNumber& number : kDrinkNumbers) json.Text(number.name);
  json.Close(']').Close('}');

  json.Key("store").Open('{').Key("count").Text(kCountSetting);
  json.Key("drink").Text(kDrinkSettingPrefix).Key("separator").Text("/");
  json.Key("values").Open('{').Key("weightKg").Text(kWeightSetting).Key("sex").Text(kSexSetting);
  json.Close('}').Close('}');
  return json.Close('}').Done();
}

}  // namespace

const std::string& ProgramDescription() {
  static const std::string description = Describe();
  return description;
}
