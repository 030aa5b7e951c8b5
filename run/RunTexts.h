// Number texts of the run HUD, in one culture-independent form ("." as the
// decimal point), and the rounding of records.
#pragma once

#include "run/RunRules.h"  // scoreMillis, which the texts of scores pair with

#include <cstdint>
#include <string>

namespace run {

inline constexpr char kNoWorldRecord[] = "WR: -.--";

// Seconds rounded to 2 decimals, shortest form, + " s": "12.5 s", "0 s".
std::string secondsText(float seconds);
// "Speed: " + exactly 2 decimals.
std::string speedText(float speed);
// "WR: " + score / 1000 with exactly 2 decimals (score in milliseconds).
std::string worldRecordText(std::int64_t scoreMillis);
// The shortest text that reads back as the same float ("12.35", "0").
std::string floatText(float value);

// A record as stored: rounded to 2 decimals, halves to even.
float roundedRecord(float seconds);

}  // namespace run
