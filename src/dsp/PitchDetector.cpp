#include "PitchDetector.h"

#include "PitchDetectorAvx.h"
#include "RealFftKernel.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

constexpr int kMaxRing = 4096;
// The ring runs at this rate or below: 1/80 s is then at most 1250 lags, well inside the first
// half of the 4096 window.
constexpr long long kMaxRingRate = 100000;

// Gate of the Sens value 0.5, (1000^0.5 * 0.0001)^2; the owner replaces it.
float defaultThreshold()
{
    const double level = std::pow(static_cast<double>(1000.0f), static_cast<double>(1.0f - 0.5f)) * 0.0001;
    return static_cast<float>(level * level);
}

// The AVX form of the magnitudes where it is built and the transform's AVX kernel runs (which
// has checked this processor and its operating system); decided once, when the module loads.
const bool magnitudesWithAvx = pitchMagnitudesAvxBuiltIn() && realFftAvxKernel() != nullptr;

// frame[k] = |X[k]| for from <= k < n/2, one bin at a time, in double, stored as float.
void magnitudesFrom(float* frame, int n, int from)
{
    const int half = n / 2;
    for (int k = from; k < half; ++k) {
        const double re = frame[k];
        const double im = frame[n - k];
        frame[k] = static_cast<float>(std::sqrt(re * re + im * im));
        frame[n - k] = 0.0f;
    }
    frame[half] = 0.0f;
}

// 1 when a sum of the squares of n values (n a power of two) summed in any order of partial
// sums, fast, shows that their plain sum in index order over n exceeds threshold, 0 when it
// shows that it does not, -1 when it lies too near the gate to tell.
int gateFromFastSum(float fast, int n, float threshold)
{
    // The plain sum is within gamma(n) = n u / (1 - n u) of the exact sum of squares (u = 2^-24;
    // each term passes at most n roundings), a sum in any order of partial sums too (each term
    // passes fewer roundings: its own square, the additions into its partial sums and the ones
    // that join those), plus at most 2^-126 per operation where results underflow: together
    // less than 2 n u of it plus 2 n 2^-126. Dividing by a power of two n is exact, so sum / n > threshold is
    // sum > threshold * n, and wherever this sum lies farther than that from threshold * n, the
    // plain sum lies on the same side.
    const double gate = static_cast<double>(threshold) * n;
    const double sum = fast;
    const double relative = 2.0 * n * 5.9604644775390625e-8;
    const double absolute = 2.0 * n * 1.1754943508222875e-38;
    if (gate > 1e-30 && gate < 1e30 && sum < 1e30 && n > 0 && (n & (n - 1)) == 0 && relative < 0.01) {
        if (sum > gate * (1.0 + relative) + absolute) {
            return 1;
        }
        if (sum < gate * (1.0 - relative) - absolute) {
            return 0;
        }
    }
    return -1;
}

// s plus the squares of src[0..3], and their window products src[i] * (0.5f - cosT[i] * 0.5f)
// into dst[0..3].
inline __m128 squaresWindowFour(const float* src, const float* cosT, float* dst, __m128 half, __m128 s)
{
    const __m128 v = _mm_loadu_ps(src);
    _mm_storeu_ps(dst, _mm_mul_ps(v, _mm_sub_ps(half, _mm_mul_ps(_mm_loadu_ps(cosT), half))));
    return _mm_add_ps(s, _mm_mul_ps(v, v));
}

// The fast sum of the squares of src[0..count-1] and the window's products into dst, four
// lanes at a time: what pitchSquaresWindowAvx does with eight.
float squaresWindow(const float* src, int count, const float* cosT, float* dst)
{
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        s0 = squaresWindowFour(src + i, cosT + i, dst + i, half, s0);
        s1 = squaresWindowFour(src + i + 4, cosT + i + 4, dst + i + 4, half, s1);
        s2 = squaresWindowFour(src + i + 8, cosT + i + 8, dst + i + 8, half, s2);
        s3 = squaresWindowFour(src + i + 12, cosT + i + 12, dst + i + 12, half, s3);
    }
    for (; i + 4 <= count; i += 4) {
        s0 = squaresWindowFour(src + i, cosT + i, dst + i, half, s0);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i) {
        sum += src[i] * src[i];
        dst[i] = src[i] * (0.5f - cosT[i] * 0.5f);
    }
    return sum;
}

} // namespace

PitchDetector::PitchDetector()
    : sampleRate(0), ringPos(0), ringSize(0), period(0), hop(0), hopCounter(0), stablePeriod(0.0f), threshold(0.0f),
      maxPeriod(0), minPeriod(0), historyPos(0), x1(0.0f), x2(0.0f), y1(0.0f), y2(0.0f), a1(0.0f), a2(0.0f), b0(0.0f),
      b1(0.0f), b2(0.0f), decimation(1), decimationCount(0)
{
    std::memset(ring, 0, sizeof ring);
    std::memset(frame, 0, sizeof frame);
    std::memset(history, 0, sizeof history);
    configure(44100);
    fft.init(2048);
    threshold = defaultThreshold();
    historyPos = 0;
}

PitchDetector::~PitchDetector() = default; // fft frees its tables

void PitchDetector::configure(int rate)
{
    sampleRate = rate;
    ringSize = rate <= 50000 ? 2048 : kMaxRing;
    decimation = rate > kMaxRingRate ? static_cast<int>((rate + kMaxRingRate - 1) / kMaxRingRate) : 1;

    // 5 ms; in 64 bits so that absurd rates cannot overflow, and at least one sample so that a
    // rate below 200 Hz still analyses instead of never or on every call with hop 0.
    const long long samples = static_cast<long long>(rate) * 5 / 1000;
    hop = samples < 1 ? 1 : (samples > 0x7fffffffLL ? 0x7fffffff : static_cast<int>(samples));

    // 80 Hz and 600 Hz, in samples of the ring. Lags past n/2 would only mirror shorter ones
    // (the lag function is even, r[t] = r[n - t]); the decimation keeps 80 Hz below n/2, and
    // the bound below only guards the arrays.
    const float rateF = static_cast<float>(rate) / static_cast<float>(decimation);
    maxPeriod = static_cast<int>(rateF * 0.0125f);
    minPeriod = static_cast<int>(rateF * 0.0016666667f);
    if (maxPeriod > ringSize / 2 + 1) {
        maxPeriod = ringSize / 2 + 1;
    }
    if (maxPeriod < 0) {
        maxPeriod = 0;
    }
    if (minPeriod > maxPeriod) {
        minPeriod = maxPeriod;
    }
    if (minPeriod < 0) {
        minPeriod = 0;
    }

    // RBJ cookbook low-pass, 400 Hz, Q = 1, at the full rate (it is also the decimation's
    // anti-alias filter). A rate below 1 Hz is taken as 1 Hz here so the coefficients come from
    // a real division.
    const float fullRate = static_cast<float>(rate);
    const float w0 = 2513.2742f / (rate >= 1 ? fullRate : 1.0f);
    const float alpha = std::sin(w0) * 0.5f;
    const float cw = std::cos(w0);
    const float g = 1.0f / (1.0f + alpha);
    b0 = (1.0f - cw) * g * 0.5f;
    b2 = b0;
    b1 = (1.0f - cw) * g;
    a1 = -2.0f * cw * g;
    a2 = (1.0f - alpha) * g;

    ringPos = 0;
    hopCounter = 0;
    decimationCount = 0;
}

void PitchDetector::process(float sample)
{
    float y = (b1 * x1 + b0 * sample) + b2 * x2 - a1 * y1 - a2 * y2;
    if (std::isfinite(y)) {
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
    } else {
        // A NaN or infinity (or an overflow) would stay in the filter for ever; start it
        // afresh and keep the ring finite, so the window is clean again one length later.
        x1 = x2 = y1 = y2 = 0.0f;
        y = 0.0f;
    }
    if (++decimationCount >= decimation) {
        decimationCount = 0;
        ring[ringPos] = y;
        if (++ringPos >= ringSize) {
            ringPos = 0;
        }
    }
    if (++hopCounter < hop) {
        return;
    }
    analyse();
}

float PitchDetector::sumOfSquares(const float* x, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += x[i] * x[i];
    }
    return sum;
}

bool PitchDetector::gateAndWindow(const float* ring, int n, int ringPos, const float* cosT, float threshold,
                                  float* frame)
{
    const int head = n - ringPos;
    const float fast = magnitudesWithAvx ? pitchSquaresWindowAvx(ring + ringPos, head, cosT, frame)
                                               + pitchSquaresWindowAvx(ring, ringPos, cosT + head, frame + head)
                                         : squaresWindow(ring + ringPos, head, cosT, frame)
                                               + squaresWindow(ring, ringPos, cosT + head, frame + head);
    const int answer = gateFromFastSum(fast, n, threshold);
    if (answer >= 0) {
        return answer == 1;
    }
    // The plain sum over the window, oldest sample first.
    float sum = 0.0f;
    for (int i = ringPos; i < n; ++i) {
        sum += ring[i] * ring[i];
    }
    for (int i = 0; i < ringPos; ++i) {
        sum += ring[i] * ring[i];
    }
    return sum / static_cast<float>(n) > threshold;
}

void PitchDetector::magnitudesPlain(float* frame, int n)
{
    magnitudesFrom(frame, n, 1);
}

void PitchDetector::magnitudes(float* frame, int n)
{
    if (magnitudesWithAvx) {
        magnitudesFrom(frame, n, pitchMagnitudesAvx(frame, n));
        return;
    }
    const int half = n / 2;
    int k = 1;
    // Bins k..k+3 read their imaginary parts from frame[n-k-3..n-k], reversed. Squares of
    // floats are exact in double, their sum is rounded once and the square root is the
    // correctly rounded one: the same value as the plain loop's, bin by bin.
    for (; k + 4 <= half; k += 4) {
        const __m128 re = _mm_loadu_ps(frame + k);
        const __m128 im =
            _mm_shuffle_ps(_mm_loadu_ps(frame + n - k - 3), _mm_loadu_ps(frame + n - k - 3), _MM_SHUFFLE(0, 1, 2, 3));
        _mm_storeu_ps(frame + n - k - 3, _mm_setzero_ps());
        const __m128d reLo = _mm_cvtps_pd(re);
        const __m128d imLo = _mm_cvtps_pd(im);
        const __m128d reHi = _mm_cvtps_pd(_mm_movehl_ps(re, re));
        const __m128d imHi = _mm_cvtps_pd(_mm_movehl_ps(im, im));
        const __m128d lo = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(reLo, reLo), _mm_mul_pd(imLo, imLo)));
        const __m128d hi = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(reHi, reHi), _mm_mul_pd(imHi, imHi)));
        _mm_storeu_ps(frame + k, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
    magnitudesFrom(frame, n, k);
}

int PitchDetector::strongestLagPlain(const float* lags, int begin, int end)
{
    float best = -1e10f;
    int idx = 0;
    for (int lag = begin; lag < end; ++lag) {
        if (lags[lag] > best) {
            best = lags[lag];
            idx = lag;
        }
    }
    return idx;
}

int PitchDetector::strongestLag(const float* lags, int begin, int end)
{
    // The largest value first (a NaN never wins: max(x, best) keeps best when x is NaN), in four
    // running maxima so that they do not wait on one another (the maximum of a set of numbers
    // is the same in any order; of +0 and -0 either may come out, and both find the same lag
    // below), then the first lag that holds it, which is the one the strict running maximum
    // ends on.
    __m128 best0 = _mm_set1_ps(-1e10f), best1 = best0, best2 = best0, best3 = best0;
    int lag = begin;
    for (; lag + 16 <= end; lag += 16) {
        best0 = _mm_max_ps(_mm_loadu_ps(lags + lag), best0);
        best1 = _mm_max_ps(_mm_loadu_ps(lags + lag + 4), best1);
        best2 = _mm_max_ps(_mm_loadu_ps(lags + lag + 8), best2);
        best3 = _mm_max_ps(_mm_loadu_ps(lags + lag + 12), best3);
    }
    for (; lag + 4 <= end; lag += 4) {
        best0 = _mm_max_ps(_mm_loadu_ps(lags + lag), best0);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(_mm_max_ps(best0, best1), _mm_max_ps(best2, best3)));
    float best = lanes[0];
    for (int j = 1; j < 4; ++j) {
        best = lanes[j] > best ? lanes[j] : best;
    }
    for (; lag < end; ++lag) {
        best = lags[lag] > best ? lags[lag] : best;
    }
    if (!(best > -1e10f)) {
        return 0;
    }
    const __m128 wanted = _mm_set1_ps(best);
    for (lag = begin; lag + 4 <= end; lag += 4) {
        const int equal = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(lags + lag), wanted));
        if (equal != 0) {
            int first = 0;
            while ((equal & (1 << first)) == 0) {
                ++first;
            }
            return lag + first;
        }
    }
    for (; lag < end; ++lag) {
        if (lags[lag] == best) {
            return lag;
        }
    }
    return 0;
}

void PitchDetector::analyse()
{
    hopCounter = 0;
    const int n = ringSize;

    // The window, oldest sample first, and the gate on its samples as they are before windowing.
    if (fft.size != n) {
        fft.init(n);
    }
    if (!gateAndWindow(ring, n, ringPos, fft.cosTable, threshold, frame)) {
        period = 0;
    } else {
        fft.forward(n, frame);

        // Magnitude spectrum; bin 0 becomes a log level, which shifts every lag alike.
        const float t = frame[0];
        if (t < 1e-10f) {
            frame[0] = -10.0f / static_cast<float>(n);
        } else {
            frame[0] = static_cast<float>(std::log10(static_cast<double>(t)) / n);
        }
        magnitudes(frame, n); // and zeros in the upper half: the spectrum of the lag function
        fft.inverse(n, frame);

        const int idx = strongestLag(frame, minPeriod, maxPeriod);
        // A maximum at either end of the range is not a peak.
        period = (idx == minPeriod || idx == maxPeriod - 1) ? 0 : idx;
    }

    history[historyPos] = period;
    if (++historyPos > 3) {
        historyPos = 0;
    }
    const int d0 = history[0] - period;
    const int d1 = history[1] - period;
    const int d2 = history[2] - period;
    const int spread = d0 * d0 + d1 * d1 + d2 * d2;
    stablePeriod = spread >= 3000 ? 0.0f : static_cast<float>(period) * static_cast<float>(decimation);
}
