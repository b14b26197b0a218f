/*
 * Names the display patterns as compile-time constants, so that columns written in different
 * places keep the same width. In the fixed-point names the first number is the pattern's whole
 * length, point included, and the one after "d" its decimals. The arrays at the end give the same
 * patterns by index, for code that picks the decimals at run time.
 */
#pragma once
// The number and text patterns shared by the formatters and the report
// writers. Fixed for the life of the program; FmtBeamCurrent, which depends on
// the Faraday settings, is set with the program data.

#include <string_view>


namespace tarvelin {

inline constexpr std::string_view FmtA2 = "@@", FmtA3 = "@@@", FmtA4 = "@@@@", FmtA5 = "@@@@@",
                                  FmtA6 = "@@@@@@", FmtA7 = "@@@@@@@", FmtA8 = "@@@@@@@@",
                                  FmtA9 = "@@@@@@@@@", FmtA10 = "@@@@@@@@@@";
// The closing "!" is not counted in the name: FmtL12 is 12 places but 13 characters long.
inline constexpr std::string_view FmtL12 = "@@@@@@@@@@@@!";
inline constexpr std::string_view FmtL18 = "@@@@@@@@@@@@@@@@@@!";
inline constexpr std::string_view FmtL22 = "@@@@@@@@@@@@@@@@@@@@@@!";
inline constexpr std::string_view FmtL24 = "@@@@@@@@@@@@@@@@@@@@@@@@!";
inline constexpr std::string_view FmtL64 =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@!";
inline constexpr std::string_view Spaces6 = "      ", Spaces8 = "        ";
inline constexpr std::string_view Fmt5d2 = "##.00", Fmt6d2 = "###.00";
// Each decimal more takes one place from before the point: Fmt8d2 is 5 + 1 + 2 = 8 characters, and
// Fmt8d7 has no place left there.
inline constexpr std::string_view Fmt8d0 = "#######.", Fmt8d1 = "######.0", Fmt8d2 = "#####.00",
                                  Fmt8d3 = "####.000", Fmt8d4 = "###.0000", Fmt8d5 = "##.00000",
                                  Fmt8d6 = "#.000000", Fmt8d7 = ".0000000";
inline constexpr std::string_view Fmt9d4 = "####.0000";
inline constexpr std::string_view Fmt10d0 = "#########.", Fmt10d1 = "########.0", Fmt10d2 = "#######.00",
                                  Fmt10d3 = "######.000", Fmt10d4 = "#####.0000", Fmt10d5 = "####.00000",
                                  Fmt10d6 = "###.000000", Fmt10d7 = "##.0000000", Fmt10d8 = "#.00000000",
                                  Fmt10d9 = ".000000000";
inline constexpr std::string_view Fmt12d0 = "###########.", Fmt12d1 = "##########.0",
                                  Fmt12d2 = "#########.00", Fmt12d3 = "########.000",
                                  Fmt12d4 = "#######.0000", Fmt12d5 = "######.00000",
                                  Fmt12d6 = "#####.000000";
inline constexpr std::string_view FmtI3 = "##0", FmtI5 = "####0", FmtI8 = "#######0";
inline constexpr std::string_view FmtE2 = "#.00e+00", FmtE4 = "#.0000e+00";
// Two sections parted by ";", each with its own sign written out and no digit place before the
// point.
inline constexpr std::string_view FmtE7 = "+.0000000e+00;-.0000000e+00";

// The fixed-width number patterns by number of decimals.
inline constexpr std::string_view Fmt8d[] = {Fmt8d0, Fmt8d1, Fmt8d2, Fmt8d3, Fmt8d4, Fmt8d5, Fmt8d6, Fmt8d7};
// The index is the number of decimals, so Fmt10d[3] is "######.000". Entries must stay in this
// order, and an index must be 0 to 9, as a plain array checks nothing.
inline constexpr std::string_view Fmt10d[] = {Fmt10d0, Fmt10d1, Fmt10d2, Fmt10d3, Fmt10d4,
                                               Fmt10d5, Fmt10d6, Fmt10d7, Fmt10d8, Fmt10d9};
// Stops at 6 decimals, so a count valid for Fmt10d can be too large here.
inline constexpr std::string_view Fmt12d[] = {Fmt12d0, Fmt12d1, Fmt12d2, Fmt12d3, Fmt12d4, Fmt12d5, Fmt12d6};

}  // namespace tarvelin
