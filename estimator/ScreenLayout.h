// Where everything lies on the 240x320 screen: the touch controls in screen
// coordinates and the sprites in the icon sheet's, each a rectangle whose
// right column and bottom row lie outside, as PtInRect tests them. One
// constant table: the program sets its rectangles from it, and a host that
// lays controls of its own over the screen reads the same one.
#ifndef TIPSOGRAPH_ESTIMATOR_SCREENLAYOUT_H
#define TIPSOGRAPH_ESTIMATOR_SCREENLAYOUT_H

#include <windows.h>

#include "estimator/DrinkLog.h"

struct ScreenLayout {
  RECT maleButton;
  RECT femaleButton;
  RECT addButton;
  RECT mealToggle;
  RECT timeUp;
  RECT timeDown;
  RECT gramsUp;
  RECT gramsDown;
  RECT weightUp;
  RECT weightDown;
  RECT resetButton;
  RECT spriteDelete;
  RECT spriteEdit;
  RECT spriteMeal;
  RECT spritePlate;
  RECT spriteMaleSelected;
  RECT spriteFemaleSelected;
  RECT rowEdit[kMaxDrinks];
  RECT rowDelete[kMaxDrinks];
  RECT closeButton;
};

constexpr ScreenLayout MakeScreenLayout() {
  ScreenLayout layout{};
  layout.maleButton = {0, 0, 15, 22};
  layout.femaleButton = {15, 0, 30, 22};
  layout.addButton = {164, 301, 180, 317};
  layout.mealToggle = {206, 239, 238, 271};
  layout.timeUp = {178, 240, 189, 257};
  layout.timeDown = {190, 240, 201, 257};
  layout.gramsUp = {178, 261, 189, 278};
  layout.gramsDown = {190, 261, 201, 278};
  layout.weightUp = {103, 2, 114, 11};
  layout.weightDown = {103, 12, 114, 21};
  layout.resetButton = {162, 0, 216, 24};
  layout.closeButton = {216, 0, 240, 24};

  layout.spriteDelete = {1, 1, 9, 9};
  layout.spriteEdit = {10, 1, 18, 9};
  layout.spriteMeal = {19, 1, 27, 9};
  layout.spritePlate = {1, 10, 33, 42};
  layout.spriteMaleSelected = {37, 1, 67, 24};
  layout.spriteFemaleSelected = {68, 1, 98, 24};

  // Two columns of eight rows, nine pixels apart: the delete icon, then the
  // edit icon, where each row draws them.
  for (int k = 0; k < kMaxDrinks; ++k) {
    const LONG x0 = 1 + 80 * (k / 8);
    const LONG y0 = 244 + 9 * (k % 8);
    layout.rowDelete[k] = {x0, y0, x0 + 8, y0 + 8};
    layout.rowEdit[k] = {x0 + 8, y0, x0 + 16, y0 + 8};
  }
  return layout;
}

inline constexpr ScreenLayout kScreenLayout = MakeScreenLayout();

#endif
