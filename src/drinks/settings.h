// The operator's settings table `values` entry by entry: the clock, the five
// prices, Exit+Save and the eight stock levels, in the order operator mode
// shows them.
#pragma once

#include <cstdint>

// The index of each entry of values.
enum setting : int16_t {
  setting_hours,       // the clock's hour, read again when Up reaches it
  setting_minutes,     // the clock's minute, read again when Up or Dn reaches it
  setting_lemonprice,  // pence; the prices reach `prices` only at Exit+Save
  setting_orangeprice,
  setting_chocprice,
  setting_coffeeprice,
  setting_teaprice,
  setting_exitsave,  // no setting: Enter here leaves operator mode
  setting_cups,      // cups in stock
  setting_milk,      // portions of milk
  setting_sugar,     // portions of sugar
  setting_tea,       // portions of each drink type, tea to lemon
  setting_coffee,
  setting_choc,
  setting_orange,
  setting_lemon,
  valuecount,  // the number of entries
};

// The stock entry of drink type d (1 tea ... 5 lemon).
constexpr int16_t stockof(int16_t d) { return static_cast<int16_t>(setting_tea - 1 + d); }
// The price entry of drink type d (1 tea ... 5 lemon).
constexpr int16_t priceof(int16_t d) { return static_cast<int16_t>(setting_teaprice + 1 - d); }
