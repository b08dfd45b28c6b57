// Drinks as a person writes them: each form of time and alcohol, what the
// volumes come to in grams, and the bad forms with what their messages say.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrinkText.h"

namespace {

// Three table-driven tests feed fixed inputs to GramsOfVolume and ParseDrink and compare the
// results with values written out by hand. The first checks the conversion from volume and
// strength to grams on its own. The other two pass whole drink texts through ParseDrink, where a
// volume must come out as the same whole grams and a clock is placed by the first drink's minute.
// Good texts are compared field by field, bad ones by a piece of their message. The cases share no
// state, so their order does not matter.
TEST(DrinkTextTest, GramsOfAVolumeAtAStrength) {
  struct Case {
    const char* what;
    int64_t nanolitres;
    // Hundredths of a per cent keep the strength whole: 12.5 % is 1250, and pure alcohol is 10000.
    int64_t strengthHundredths;
    int64_t grams;
  };
  // One millilitre in nanolitres. It is 64 bits wide because the largest case, 100000 * kMl, is
  // 100000000000 and would overflow 32 bits.
  constexpr int64_t kMl = 1000000;
  // Grams are millilitres x strength x 0.789, rounded to the nearest: 500 x 0.05 x 0.789 = 19.725
  // gives 20. Any alcohol at all counts as at least 1 g, so 0 is left for no volume or no
  // strength.
  const Case cases[] = {
      {"330 ml at 5 %: 13.02 g", 330 * kMl, 500, 13},
      {"125 ml at 12.5 %: 12.33 g", 125 * kMl, 1250, 12},
      {"500 ml at 5 %: 19.73 g, to the nearest", 500 * kMl, 500, 20},
      {"12 US fl oz, 354.84 ml, at 5 %: 14.00 g", 12 * 29570000, 500, 14},
      {"5000 ml at 40 %: 1578 g", 5000 * kMl, 4000, 1578},
      {"1 ml at 0.1 %: 0.0008 g, but alcohol all the same", 1 * kMl, 10, 1},
      {"alcohol-free", 330 * kMl, 0, 0},
      {"no volume", 0, 500, 0},
      {"100 l of pure alcohol", 100000 * kMl, 10000, 78900},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GramsOfVolume(c.nanolitres, c.strengthHundredths), c.grams) << c.what;
}

TEST(DrinkTextTest, TheFormsOfADrink) {
  struct Case {
    const char* text;
    // The mark has to be negative because 0 is a real minute, midnight.
    int32_t first;  // the first drink's minute; -1: this is the first
    DrinkEntry drink;
  };
  // With a first drink at 1200, 19:59 is minute 1199, which is earlier, so a day of 1440 is added:
  // 2639. With the first at 1500, 01:30 is 90 and becomes 1530.
  const Case cases[] = {
      {"735/20/1", -1, {735, 20, 1}},
      {"2879/0/0", -1, {2879, 0, 0}},
      {"20:00/13/0", -1, {1200, 13, 0}},
      {"0:05/13/0", -1, {5, 13, 0}},
      // A clock after the first drink's is its day; one earlier the next.
      {"21:30/13/0", 1200, {1290, 13, 0}},
      {"20:00/13/0", 1200, {1200, 13, 0}},
      {"00:30/13/0", 1200, {1470, 13, 0}},
      {"19:59/13/0", 1200, {2639, 13, 0}},
      // After a first drink given past midnight, its own day.
      {"01:30/13/0", 1500, {1530, 13, 0}},
      // A minute is taken as it is given.
      {"30/13/0", 1200, {30, 13, 0}},
      {"1230/330ml@5%/0", -1, {1230, 13, 0}},
      {"1230/33cl@5%/0", -1, {1230, 13, 0}},
      {"1230/0.5l@5%/0", -1, {1230, 20, 0}},
      {"1230/0.5L@5%/0", -1, {1230, 20, 0}},
      {"1230/12oz@5%/0", -1, {1230, 14, 0}},
      // 80 proof is 40 %: 44.355 ml x 0.4 x 0.789 = 14.00 g.
      {"1230/1.5oz@80proof/0", -1, {1230, 14, 0}},
      {"1230/125ml@12.5%/1", -1, {1230, 12, 1}},
      {"1230/330ml@0%/0", -1, {1230, 0, 0}},
      {"1230/10ml@0.5%/0", -1, {1230, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedDrink parsed = ParseDrink(c.text, c.first < 0 ? nullptr : &c.first);
    // Stops the whole test at a failed parse, so the fields below are compared only for a drink
    // that was accepted.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.drink.timeMinutes, c.drink.timeMinutes);
    EXPECT_EQ(parsed.drink.grams, c.drink.grams);
    EXPECT_EQ(parsed.drink.withMeal, c.drink.withMeal);
  }
}

// Each message names the part that is wrong, and says what was understood.
TEST(DrinkTextTest, BadDrinksSayWhatIsWrong) {
  struct Case {
    const char* text;
    int32_t first;
    // A piece of the message, not always all of it; later rows give just the part that differs.
    const char* error;
  };
  // The 200 g limit holds for converted volumes too. For 00:10 after minute 2000, adding a day to
  // 10 gives 1450, still too early, and a second gives 2890, past the last minute, 2879. A proof
  // is halved, so 201proof is 100.5 % and over the limit of 100.
  const Case cases[] = {
      {"735/20", -1, "a drink is time/alcohol/meal, such as 20:00/330ml@5%/0, not \"735/20\""},
      {"", -1, "a drink is time/alcohol/meal, such as 20:00/330ml@5%/0, not \"\""},
      {"2880/20/1", -1,
       "the time of \"2880/20/1\" is not a clock such as 20:00 nor a minute from 0 to 2879 "
       "(past 1439: the next day)"},
      {"24:00/20/1", -1, "the time of \"24:00/20/1\" is not a clock"},
      {"20:5/20/1", -1, "the time of \"20:5/20/1\" is not a clock"},
      {"20:60/20/1", -1, "the time of \"20:60/20/1\" is not a clock"},
      {"-5/20/1", -1, "the time of \"-5/20/1\" is not a clock"},
      {"00:10/20/1", 2000,
       "the time of \"00:10/20/1\": 00:10 after the first drink comes to minute 2890, past the "
       "end of the next day"},
      {"735/201/1", -1, "the alcohol of \"735/201/1\": 201 g is over the 200 g a drink may hold"},
      {"735/2x/1", -1,
       "the alcohol of \"735/2x/1\" is not grams from 0 to 200 nor a volume at a strength such "
       "as 330ml@5%"},
      {"735/12.5/1", -1, "the alcohol of \"735/12.5/1\" is not grams"},
      {"735/5000ml@40%/0", -1,
       "the alcohol of \"735/5000ml@40%/0\": 5000ml@40% is 1578 g, over the 200 g a drink may "
       "hold"},
      {"735/330@5%/1", -1,
       "the alcohol of \"735/330@5%/1\": the volume \"330\" is not a number of ml, cl, l or oz "
       "such as 330ml, 33cl, 0.5l or 12oz"},
      {"735/330pt@5%/1", -1, "the volume \"330pt\" is not a number of ml, cl, l or oz"},
      {"735/0ml@5%/1", -1, "the alcohol of \"735/0ml@5%/1\": a volume of 0ml is no drink"},
      {"735/200l@5%/1", -1, "the alcohol of \"735/200l@5%/1\": 200l is more than 100 l"},
      {"735/12oz@5/1", -1,
       "the alcohol of \"735/12oz@5/1\": 12oz is 355 ml, but the strength \"5\" is not a per "
       "cent by volume up to 100 such as 5% or 12.5%, nor a proof such as 80proof"},
      {"735/330ml@4.55%/1", -1, "330ml is 330 ml, but the strength \"4.55%\" is not"},
      {"735/330ml@101%/1", -1, "330ml is 330 ml, but the strength \"101%\" is not"},
      {"735/1oz@201proof/1", -1, "but the strength \"201proof\" is not"},
      {"735/20/2", -1, "the meal of \"735/20/2\" is not 1 (with a meal) or 0 (without)"},
      {"735/20/", -1, "the meal of \"735/20/\" is not 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A negative first becomes a null pointer, which tells the parser that no drink came before
    // this one.
    const ParsedDrink parsed = ParseDrink(c.text, c.first < 0 ? nullptr : &c.first);
    EXPECT_FALSE(parsed.ok);
    // Searches for the piece anywhere in the message, and prints the full message when it is not
    // found.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
