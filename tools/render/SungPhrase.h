// A sung phrase made from nothing: a band-limited glottal pulse train through vowel formants,
// with vibrato, glides, rests, a range of levels and a little breath. The renderer's built-in
// input and the demo's test signal; always the same samples for the same rate.
#pragma once

#include <cstddef>
#include <vector>

class SungPhrase {
public:
    struct Note {
        int midiNote;
        double start;  // seconds from the beginning of the phrase
        double length; // seconds; a glide into the next note ends inside this one
        char vowel;    // 'a', 'e', 'i', 'o' or 'u'
        float startDb; // level at the onset and at the end, dB below the loudest
        float endDb;
        double glide; // seconds of portamento from the previous note, 0 at the start of a phrase
    };

    static constexpr int kDefaultRate = 44100;

    explicit SungPhrase(int sampleRate = kDefaultRate);

    int sampleRate() const { return rate; }
    long long frames() const;
    double seconds() const { return totalSeconds; }
    const std::vector<Note>& notes() const { return plan; }
    // True when the note is the last before a rest.
    bool endsPhrase(std::size_t noteIndex) const;
    static double noteFrequency(int midiNote);

    // Mono samples, peak 0.5 (-6 dBFS).
    std::vector<float> render() const;

private:
    struct PulseTable {
        std::vector<double> cosine; // per harmonic, index 0 unused
        std::vector<double> sine;
    };
    static PulseTable rosenbergDerivative(double openingFraction, double closingFraction);
    double plannedSemitones(double t) const;

    int rate;
    double totalSeconds;
    std::vector<Note> plan;
    PulseTable soft; // long open phase, gentle closure
    PulseTable loud; // shorter open phase, abrupt closure: more high harmonics
};
