#include "SungPhrase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

const double kPi = 3.14159265358979323846;
const int kHarmonics = 512; // enough for the lowest note up to 0.45 of 96 kHz
const double kPeak = 0.5;   // -6 dBFS: a sung take with headroom

// xorshift64*: the same numbers on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    double uniform() // [0, 1)
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double>((state * 0x2545F4914F6CDD1DULL) >> 11) * (1.0 / 9007199254740992.0);
    }
    double gaussian() // unit variance, bounded: the sum of four uniforms
    {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772;
    }

private:
    std::uint64_t state;
};

const int kFormants = 9;

struct Formants {
    double frequency[kFormants];
    double bandwidth[kFormants];
};

// Male vowel formants: F1-F3 after Peterson and Barney; F4 and F5 barely move between vowels.
// F6-F9 stand for the resonances of the tract above 4.5 kHz: without them a cascade of
// resonators falls off by 12 dB per octave per resonator above the last one, far duller than a
// voice.
Formants vowelFormants(char vowel)
{
    Formants f;
    switch (vowel) {
    case 'i':
        f = {{270, 2290, 3010, 3400, 4200}, {60, 90, 150, 250, 300}};
        break;
    case 'e':
        f = {{530, 1840, 2480, 3400, 4200}, {70, 100, 140, 250, 300}};
        break;
    case 'o':
        f = {{570, 840, 2410, 3400, 4200}, {70, 90, 140, 250, 300}};
        break;
    case 'u':
        f = {{300, 870, 2240, 3400, 4200}, {60, 90, 140, 250, 300}};
        break;
    case 'a':
    default:
        f = {{730, 1090, 2440, 3400, 4200}, {80, 100, 140, 250, 300}};
        break;
    }
    const double high[4][2] = {{4950, 400}, {5950, 500}, {6950, 600}, {7950, 700}};
    for (int r = 5; r < kFormants; ++r) {
        f.frequency[r] = high[r - 5][0];
        f.bandwidth[r] = high[r - 5][1];
    }
    return f;
}

double smoothStep(double u)
{
    u = std::min(1.0, std::max(0.0, u));
    return u * u * (3.0 - 2.0 * u);
}

double raisedCosine(double u) // 0 at u <= 0, 1 at u >= 1
{
    u = std::min(1.0, std::max(0.0, u));
    return 0.5 - 0.5 * std::cos(kPi * u);
}

// A bump that rises from 0 at `from` to 1 in the middle and falls back to 0 at `to`.
double bump(double t, double from, double to)
{
    if (t <= from || t >= to)
        return 0.0;
    return 0.5 - 0.5 * std::cos(2.0 * kPi * (t - from) / (to - from));
}

struct PlannedNote {
    int midiNote;
    double length;
    char vowel;
    float startDb;
    float endDb;
    double glide;
};

// Three phrases in A minor: a gentle rise and fall, a crescendo to a loud top note with a scoop,
// and a soft descent to a long fading low note.
const PlannedNote phraseOne[] = {
    {48, 0.42, 'a', -14, -12, 0.0},  {52, 0.34, 'a', -12, -11, 0.06}, {55, 0.38, 'o', -11, -10, 0.07},
    {57, 0.95, 'o', -10, -12, 0.09}, {55, 0.34, 'e', -13, -13, 0.07}, {52, 0.90, 'a', -14, -19, 0.12},
};
const PlannedNote phraseTwo[] = {
    {57, 0.34, 'i', -17, -15, 0.0}, {60, 0.34, 'e', -13, -11, 0.06}, {62, 0.36, 'e', -9, -7, 0.06},
    {64, 1.35, 'a', -6, 0, 0.25},   {60, 0.75, 'o', -3, -9, 0.18},
};
const PlannedNote phraseThree[] = {
    {59, 0.30, 'u', -17, -17, 0.0},  {57, 0.30, 'u', -18, -18, 0.06}, {55, 0.36, 'o', -19, -19, 0.06},
    {52, 0.42, 'o', -19, -18, 0.08}, {45, 1.35, 'a', -17, -27, 0.30},
};
const double phraseStarts[] = {0.30, 4.15, 7.80};
const double trailingSilence = 0.45;

const double attackSeconds = 0.07;
const double releaseSeconds = 0.13;
const double vibratoCents = 42.0;

} // namespace

SungPhrase::SungPhrase(int sampleRate) : rate(sampleRate > 0 ? sampleRate : kDefaultRate), totalSeconds(0.0)
{
    struct Phrase {
        const PlannedNote* notes;
        std::size_t count;
    };
    const Phrase phrases[] = {
        {phraseOne, std::size(phraseOne)}, {phraseTwo, std::size(phraseTwo)}, {phraseThree, std::size(phraseThree)}};
    for (std::size_t p = 0; p < std::size(phrases); ++p) {
        double t = phraseStarts[p];
        for (std::size_t k = 0; k < phrases[p].count; ++k) {
            const PlannedNote& n = phrases[p].notes[k];
            plan.push_back(Note{n.midiNote, t, n.length, n.vowel, n.startDb, n.endDb, n.glide});
            t += n.length;
        }
        totalSeconds = t;
    }
    totalSeconds += trailingSilence;
    soft = rosenbergDerivative(0.44, 0.24);
    loud = rosenbergDerivative(0.36, 0.12);
}

long long SungPhrase::frames() const
{
    return static_cast<long long>(std::llround(totalSeconds * rate));
}

bool SungPhrase::endsPhrase(std::size_t noteIndex) const
{
    return noteIndex + 1 >= plan.size() || plan[noteIndex + 1].glide == 0.0;
}

double SungPhrase::noteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// The Fourier series of the flow derivative of one Rosenberg pulse: the flow rises as a half
// cosine for openingFraction of the period, falls as a quarter cosine for closingFraction and
// stays closed for the rest. Summing the harmonics below the band edge gives a pulse train that
// does not alias at any pitch. Scaled to unit RMS over the first 40 harmonics.
SungPhrase::PulseTable SungPhrase::rosenbergDerivative(double openingFraction, double closingFraction)
{
    const int points = 8192; // the flow is continuous, so its coefficients fall fast: little aliasing
    std::vector<double> flow(points);
    for (int m = 0; m < points; ++m) {
        double phi = static_cast<double>(m) / points;
        if (phi < openingFraction)
            flow[m] = 0.5 * (1.0 - std::cos(kPi * phi / openingFraction));
        else if (phi < openingFraction + closingFraction)
            flow[m] = std::cos(kPi * (phi - openingFraction) / (2.0 * closingFraction));
        else
            flow[m] = 0.0;
    }
    std::vector<double> cosTable(points), sinTable(points);
    for (int m = 0; m < points; ++m) {
        cosTable[m] = std::cos(2.0 * kPi * m / points);
        sinTable[m] = std::sin(2.0 * kPi * m / points);
    }
    PulseTable table;
    table.cosine.assign(kHarmonics + 1, 0.0);
    table.sine.assign(kHarmonics + 1, 0.0);
    double power = 0.0;
    for (int k = 1; k <= kHarmonics; ++k) {
        double re = 0.0, im = 0.0;
        for (int m = 0; m < points; ++m) {
            int j = static_cast<int>((static_cast<long long>(k) * m) % points);
            re += flow[m] * cosTable[j];
            im -= flow[m] * sinTable[j];
        }
        re /= points;
        im /= points;
        // Differentiating multiplies coefficient k by 2 pi i k; the real signal takes both halves.
        double dRe = -2.0 * kPi * k * im;
        double dIm = 2.0 * kPi * k * re;
        table.cosine[k] = 2.0 * dRe;
        table.sine[k] = -2.0 * dIm;
        if (k <= 40)
            power += 0.5 * (table.cosine[k] * table.cosine[k] + table.sine[k] * table.sine[k]);
    }
    double scale = 1.0 / std::sqrt(power);
    for (int k = 1; k <= kHarmonics; ++k) {
        table.cosine[k] *= scale;
        table.sine[k] *= scale;
    }
    return table;
}

// The melody's pitch in semitones (MIDI numbers) without vibrato: glides are S-curves centred on
// the boundary between two notes.
double SungPhrase::plannedSemitones(double t) const
{
    std::size_t i = 0;
    while (i + 1 < plan.size() && t >= plan[i + 1].start)
        ++i;
    auto glideInto = [&](std::size_t to) {
        const Note& next = plan[to];
        double from = next.start - 0.5 * next.glide;
        double u = smoothStep((t - from) / next.glide);
        return plan[to - 1].midiNote + (next.midiNote - plan[to - 1].midiNote) * u;
    };
    if (i > 0 && plan[i].glide > 0.0 && t < plan[i].start + 0.5 * plan[i].glide)
        return glideInto(i);
    if (i + 1 < plan.size() && plan[i + 1].glide > 0.0 && t > plan[i + 1].start - 0.5 * plan[i + 1].glide)
        return glideInto(i + 1);
    return plan[i].midiNote;
}

std::vector<float> SungPhrase::render() const
{
    const double fs = rate;
    const double dt = 1.0 / fs;
    const long long count = frames();
    std::vector<double> out(static_cast<std::size_t>(count), 0.0);

    // Phrases as spans of time, and the times outside them where everything is exactly silent.
    struct Span {
        double start, end;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].glide == 0.0)
            spans.push_back(Span{plan[i].start, 0.0});
        if (endsPhrase(i))
            spans.back().end = plan[i].start + plan[i].length;
    }

    Random random(0x5A6D566F63655631ULL);
    // Slow pitch drift: random knots every quarter second, joined by cosine curves.
    std::vector<double> driftKnots(static_cast<std::size_t>(totalSeconds / 0.25) + 3);
    for (double& knot : driftKnots)
        knot = (random.uniform() * 2.0 - 1.0) * 5.0;

    double phase = 0.0, vibratoPhase = 0.0, vibratoDepth = 0.0;
    double jitter = 0.0, shimmer = 0.0;
    double levelDb = -30.0;
    double lowpass = 0.0, previousNoise = 0.0;
    Formants current = vowelFormants(plan.front().vowel);
    double state[kFormants][2] = {};
    bool sounding = false;
    std::size_t note = 0, span = 0;

    const double levelSmoothing = std::exp(-dt / 0.03);
    const double formantSmoothing = std::exp(-dt / 0.03);
    const double depthSmoothing = std::exp(-dt / 0.06);
    const double bandEdge = 0.45 * fs, fadeStart = 0.40 * fs;

    for (long long n = 0; n < count; ++n) {
        const double t = n * dt;
        while (note + 1 < plan.size() && t >= plan[note + 1].start)
            ++note;
        while (span + 1 < spans.size() && t >= spans[span + 1].start - 0.1)
            ++span;
        const Span& s = spans[span];
        const bool gateOpen = t >= s.start - 0.08 && t <= s.end + 0.2;
        if (!gateOpen) {
            // Rests are digital silence: no resonator ringing down into denormals.
            if (sounding) {
                std::fill(&state[0][0], &state[0][0] + 2 * kFormants, 0.0);
                lowpass = previousNoise = 0.0;
                sounding = false;
            }
            continue;
        }
        const Note& nt = plan[note];
        const Formants target = vowelFormants(nt.vowel);
        double noteProgress = std::min(1.0, std::max(0.0, (t - nt.start) / nt.length));
        double targetDb = nt.startDb + (nt.endDb - nt.startDb) * noteProgress;
        if (!sounding) {
            current = target;
            levelDb = targetDb;
            sounding = true;
        }
        levelDb = targetDb + (levelDb - targetDb) * levelSmoothing;
        for (int r = 0; r < kFormants; ++r) {
            current.frequency[r] =
                target.frequency[r] + (current.frequency[r] - target.frequency[r]) * formantSmoothing;
            current.bandwidth[r] =
                target.bandwidth[r] + (current.bandwidth[r] - target.bandwidth[r]) * formantSmoothing;
        }

        // Vibrato sets in after the onset of long notes only, as singers do.
        double depthTarget = 8.0;
        if (nt.length >= 0.6)
            depthTarget = vibratoCents * smoothStep((t - nt.start - 0.18) / 0.37);
        vibratoDepth = depthTarget + (vibratoDepth - depthTarget) * depthSmoothing;
        vibratoPhase += (5.6 + 0.3 * std::sin(2.0 * kPi * 0.31 * t)) * dt;
        double knotPosition = t / 0.25;
        std::size_t knot = static_cast<std::size_t>(knotPosition);
        double drift = driftKnots[knot] + (driftKnots[knot + 1] - driftKnots[knot]) * raisedCosine(knotPosition - knot);
        double cents = vibratoDepth * std::sin(2.0 * kPi * vibratoPhase) + drift;
        double f0 = 440.0 * std::pow(2.0, (plannedSemitones(t) - 69.0) / 12.0 + cents / 1200.0) * (1.0 + jitter);

        phase += f0 * dt;
        if (phase >= 1.0) {
            // Cycle-to-cycle jitter and shimmer, changed in the closed phase where the pulse is quiet.
            phase -= 1.0;
            jitter = std::max(-0.01, std::min(0.01, 0.003 * random.gaussian()));
            shimmer = std::max(-0.12, std::min(0.12, 0.04 * random.gaussian()));
        }

        // Louder singing closes the folds faster: more of the loud pulse, a brighter tilt.
        double effort = std::min(1.0, std::max(0.0, (levelDb + 24.0) / 24.0));
        double theta = 2.0 * kPi * phase;
        double c1 = std::cos(theta), s1 = std::sin(theta);
        double zr = c1, zi = s1;
        int fullBand = std::min(kHarmonics, static_cast<int>(fadeStart / f0));
        int lastHarmonic = std::min(kHarmonics, static_cast<int>(bandEdge / f0));
        double source = 0.0;
        for (int k = 1; k <= lastHarmonic; ++k) {
            double a = soft.cosine[k] + effort * (loud.cosine[k] - soft.cosine[k]);
            double b = soft.sine[k] + effort * (loud.sine[k] - soft.sine[k]);
            double term = a * zr + b * zi;
            if (k > fullBand)
                term *= 0.5 + 0.5 * std::cos(kPi * (k * f0 - fadeStart) / (bandEdge - fadeStart));
            source += term;
            double nextR = zr * c1 - zi * s1;
            zi = zr * s1 + zi * c1;
            zr = nextR;
        }
        source *= 1.0 + shimmer;
        double tiltCoefficient = std::exp(-2.0 * kPi * (4000.0 + 16000.0 * effort) * dt);
        lowpass = (1.0 - tiltCoefficient) * source + tiltCoefficient * lowpass;

        double envelope = 1.0;
        if (t < s.start || t > s.end)
            envelope = 0.0;
        else
            envelope = raisedCosine((t - s.start) / attackSeconds) * raisedCosine((s.end - t) / releaseSeconds);
        double amplitude = std::pow(10.0, levelDb / 20.0);

        // Breath: aspiration that pulses with the open glottis, more of it when soft, and a puff
        // of air around each onset and release.
        double white = random.gaussian();
        double hiss = white - 0.7 * previousNoise;
        previousNoise = white;
        double openGlottis = phase < 0.6 ? 0.35 + 0.65 * std::sin(kPi * phase / 0.6) : 0.35;
        double breath =
            amplitude * envelope * (0.15 + 0.2 * (1.0 - effort)) * openGlottis
            + amplitude * (0.35 * bump(t, s.start - 0.06, s.start + 0.04) + 0.2 * bump(t, s.end - 0.05, s.end + 0.05));
        double x = amplitude * envelope * lowpass + breath * hiss;

        // Cascade of formant resonators with unit gain at 0 Hz.
        for (int r = 0; r < kFormants; ++r) {
            if (current.frequency[r] >= bandEdge)
                continue;
            double radius = std::exp(-kPi * current.bandwidth[r] * dt);
            double b1 = 2.0 * radius * std::cos(2.0 * kPi * current.frequency[r] * dt);
            double b2 = -radius * radius;
            double y = (1.0 - b1 - b2) * x + b1 * state[r][0] + b2 * state[r][1];
            state[r][1] = state[r][0];
            state[r][0] = y;
            x = y;
        }
        out[static_cast<std::size_t>(n)] = x;
    }

    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    double gain = peak > 0.0 ? kPeak / peak : 0.0;
    std::vector<float> samples(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        samples[i] = static_cast<float>(out[i] * gain);
    return samples;
}
