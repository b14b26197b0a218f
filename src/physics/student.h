#pragma once
// Student's t for the homogeneity statistics, found by a stepped search on
// the two-sided cumulative t distribution, and the printable table of t.

#include <string>

namespace tarvelin {

// t such that P(|T| <= t) = confidence for `degreesOfFreedom` (above 0, at
// most 1000) and a confidence strictly between 0 and 1.
float StudentGetT(float degreesOfFreedom, float confidence);

// The regularised incomplete beta function I_x(a, b), x in 0..1.
float StudentBetai(float a, float b, float x);

// The continued fraction of the incomplete beta function.
float StudentBetacf(float a, float b, float x);

// ln Gamma(x) for x > 0.
float StudentGammln(double x);

// The table of t for 1 to 49 degrees of freedom at five confidences, lines
// ended by CR LF. On a failure the text built so far is left in `text`.
void StudentCalculateTable(std::string& text);

// The main window's Student's t table command: builds the table with the busy
// flag set and writes it to the log.
void TarvStudentsTable();

}  // namespace tarvelin
