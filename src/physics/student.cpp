// Student's t distribution. The cumulative two-sided distribution is
// P(|T| <= t) = 1 - I_x(df/2, 1/2) with x = df / (df + t^2), and the
// incomplete beta function, its continued fraction and ln Gamma follow the
// routines betai, betacf and gammln of Press, Flannery, Teukolsky &
// Vetterling, Numerical Recipes, Cambridge 1986, section 6.3 and 6.1
// (Lanczos series, Lanczos 1964, SIAM J. Numer. Anal. B1, 86), in single
// precision except for ln Gamma and the prefactor of the incomplete beta.

#include "physics/student.h"

#include <cmath>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr int kMaxEvaluations = 500000;
constexpr float kSmallestStep = 1e-4f;

// betacf: the continued fraction converges to this relative change ...
constexpr float kBetacfEps = 3e-7f;
// ... within this many terms.
constexpr int kBetacfMaxTerms = 100;

// The two-sided confidence P(|T| <= t).
float StudentProbability(float df, float t) {
    const float x = df / (df + t * t);
    return 1 - StudentBetai(df / 2, 0.5f, x);
}

// ln Gamma(x) by the Lanczos series with gamma = 5 and six terms (gammln of
// Numerical Recipes): with y = x - 1,
// ln Gamma(x) = (y + 0.5) ln(y + 5.5) - (y + 5.5) + ln(2.50662827465 s),
// s = 1 + sum c_k / (y + k).
double LnGamma(double x) {
    // The logarithms below need x > 0.
    if (!(x > 0)) ThrowRunTimeError(kInvalidCall);
    static constexpr double cof[] = {76.18009173, -86.50532033, 24.01409822,
                                     -1.231739516, 0.120858003e-2, -0.536382e-5};
    const double y = x - 1;
    double series = 1;
    double yk = y;
    for (double c : cof) {
        yk += 1;
        series += c / yk;
    }
    return (y + 0.5) * std::log(y + 5.5) - (y + 5.5) + std::log(2.50662827465 * series);
}

}  // namespace

float StudentGetT(float degreesOfFreedom, float confidence) {
    return RunTimeGuard("StudentGetT", [&] {
        const float df = degreesOfFreedom;
        if (!(df > 0 && df <= 1000))
            Fail("StudentGetT", "Parameter 'df' is out of rangle", MsgBoxStyle::Exclamation);
        if (!(confidence > 0 && confidence < 1))
            Fail("StudentGetT", "Parameter 'alpha' is out of rangle", MsgBoxStyle::Exclamation);

        // Step forward until P reaches the confidence, then go back to the
        // last point below it with a step ten times smaller; at the smallest
        // step interpolate between the bracketing points.
        float t = 0, step = 10;
        float tLow = 0, pLow = 0;
        for (int evaluation = 0; evaluation < kMaxEvaluations; ++evaluation) {
            const float p = StudentProbability(df, t);
            if (p < confidence) {
                tLow = t;
                pLow = p;
                t += step;
            } else if (step <= kSmallestStep) {
                if (p != pLow) t = tLow + (t - tLow) * (confidence - pLow) / (p - pLow);
                return t;
            } else {
                step /= 10;
                t = tLow + step;
            }
        }
        Fail("StudentGetT", "Insufficient iterations to converge", MsgBoxStyle::Exclamation);
    });
}

float StudentBetai(float a, float b, float x) {
    return RunTimeGuard("StudentBetai", [&] {
        if (!(x >= 0 && x <= 1)) Fail("StudentBetai", "Parameter x is out of range", MsgBoxStyle::Exclamation);
        // The prefactor x^a (1-x)^b / B(a, b) is formed in double precision:
        // ln Gamma of half a thousand degrees of freedom is about 2600, and
        // the difference of such values rounded to single precision would
        // move t in its fourth decimal.
        float bt = 0;
        if (x != 0 && x != 1) {
            const double da = a, db = b, dx = x;
            bt = static_cast<float>(std::exp(LnGamma(da + db) - LnGamma(da) - LnGamma(db) + da * std::log(dx) +
                                             db * std::log(1 - dx)));
        }
        float result;
        if (x < (a + 1) / (a + b + 2))
            result = bt * StudentBetacf(a, b, x) / a;
        else
            result = 1 - bt * StudentBetacf(b, a, 1 - x) / b;
        if (!std::isfinite(result)) ThrowRunTimeError(kOverflow);
        return result;
    });
}

float StudentBetacf(float a, float b, float x) {
    return RunTimeGuard("StudentBetacf", [&] {
        const float qab = a + b, qap = a + 1, qam = a - 1;
        float aPrev = 1, bPrev = 1, az = 1, bz = 1 - qab * x / qap;
        for (int m = 1; m <= kBetacfMaxTerms; ++m) {
            const auto em = static_cast<float>(m);
            const float tem = em + em;
            float d = em * (b - em) * x / ((qam + tem) * (a + tem));
            const float ap = az + d * aPrev;
            const float bp = bz + d * bPrev;
            d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
            const float app = ap + d * az;
            const float bpp = bp + d * bz;
            if (bpp == 0) ThrowRunTimeError(kDivisionByZero);
            const float old = az;
            aPrev = ap / bpp;
            bPrev = bp / bpp;
            az = app / bpp;
            bz = 1;
            if (!std::isfinite(az)) ThrowRunTimeError(kOverflow);
            if (std::fabs(az - old) < kBetacfEps * std::fabs(az)) return az;
        }
        Fail("StudentBetacf", "Either 'a' or 'b' large, or 'itmax' small", MsgBoxStyle::Exclamation);
    });
}

float StudentGammln(double x) {
    return RunTimeGuard("StudentGammln", [&] { return static_cast<float>(LnGamma(x)); });
}

void StudentCalculateTable(std::string& text) {
    Hourglass busy;
    text.clear();
    static constexpr float confidences[] = {0.60f, 0.80f, 0.90f, 0.95f, 0.99f};
    const auto cell = [](std::string_view s) { return FormatText(s, FmtA8); };
    text += cell("# pts") + cell("d.f.");
    for (const char* heading : {"0.60", "0.80", "0.90", "0.95", "0.99"}) text += cell(heading);
    text += "\r\n";
    for (int df = 1; df <= 49; ++df) {
        std::string line = cell(StrNoBlank(df + 1)) + cell(StrNoBlank(df));
        for (float confidence : confidences) {
            const float t = StudentGetT(static_cast<float>(df), confidence);
            line += cell(FormatNumber(t, Fmt8d4));
        }
        text += line + "\r\n";
    }
}

void TarvStudentsTable() {
    Flags.BusyFlag = true;
    try {
        StudentCalculateTable(MessageText);
    } catch (...) {
        Flags.BusyFlag = false;
        throw;
    }
    Flags.BusyFlag = false;
    IOWriteLog(MessageText);
}

}  // namespace tarvelin
