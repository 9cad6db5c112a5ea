// Kernel benchmarks: the transform pair and the pitch detector, each beside a well-known
// library doing the same job when that library is available.

#include "PitchDetector.h"
#include "RealFft.h"
#include "RealFftKernel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ZV_BENCH_FFTW
#include <fftw3.h>
#endif
#ifdef ZV_BENCH_AUBIO
#include <aubio/aubio.h>
#endif

namespace {

constexpr int kRate = 44100;
constexpr int kHop = 220; // the detector's 5 ms at 44100 Hz

std::vector<float> noise(int n)
{
    std::mt19937 gen(1234);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) {
        v = dist(gen);
    }
    return x;
}

// One second of something like a sung note: 150 Hz with 10 harmonics falling off as 1/k and a
// 5.5 Hz vibrato of +-3 %, at a moderate level.
const std::vector<float>& sungSecond()
{
    static const std::vector<float> audio = [] {
        std::vector<float> out(kRate);
        const double twoPi = 2.0 * 3.14159265358979323846;
        double phase = 0.0;
        for (int i = 0; i < kRate; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f0 = 150.0 * (1.0 + 0.03 * std::sin(twoPi * 5.5 * t));
            phase += f0 / kRate;
            double v = 0.0;
            for (int k = 1; k <= 10; ++k) {
                v += std::sin(twoPi * k * phase) / k;
            }
            out[static_cast<size_t>(i)] = static_cast<float>(0.2 * v);
        }
        return out;
    }();
    return audio;
}

void RealFftForwardInverse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    RealFft fft;
    fft.init(n);
    std::vector<float> data = noise(n);
    for (auto _ : state) {
        fft.forward(n, data.data());
        fft.inverse(n, data.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(RealFftForwardInverse)->Arg(2048)->Arg(4096);

// The same pair on each kernel this processor runs (the one above is the fastest of them):
// RealFftKernel/sse2 is what a processor without AVX gets (FftwR2cC2rWithoutAvx beside it).
void RealFftKernelForwardInverse(benchmark::State& state, const RealFftKernel* kernel)
{
    const int n = static_cast<int>(state.range(0));
    RealFft fft;
    fft.setKernel(*kernel);
    fft.init(n);
    std::vector<float> data = noise(n);
    for (auto _ : state) {
        fft.forward(n, data.data());
        fft.inverse(n, data.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

const bool kernelBenchmarks = [] {
    for (const RealFftKernel* kernel : {&realFftScalarKernel(), realFftSse2Kernel(), realFftAvxKernel()}) {
        if (kernel != nullptr) {
            const std::string name = std::string("RealFftKernel/") + kernel->name();
            benchmark::RegisterBenchmark(name.c_str(), RealFftKernelForwardInverse, kernel)->Arg(2048)->Arg(4096);
        }
    }
    return true;
}();

void RealFftWindowForward(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    RealFft fft;
    fft.init(n);
    const std::vector<float> source = noise(n);
    std::vector<float> data = source;
    for (auto _ : state) {
        data = source;
        fft.window(n, data.data());
        fft.forward(n, data.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RealFftWindowForward)->Arg(2048);

#ifdef ZV_BENCH_FFTW
// FFTW asks this function of its own, once per planner, whether to offer its AVX codelets. The
// program's definition takes the place of the library's (the dynamic linker binds FFTW's call to
// it, as it would the static archive's), so one FFTW can be planned both as this processor runs
// it and as a processor without AVX runs it; fftwf_cleanup() drops the planner, and the next
// plan asks again. The benchmark checks FFTW's own account of each plan, so a library that does
// not ask is reported, not measured under the wrong name.
bool fftwMayUseAvx = true;

extern "C" __attribute__((visibility("default"))) int fftwf_have_simd_avx(void)
{
    return fftwMayUseAvx && realFftAvxKernel() != nullptr ? 1 : 0;
}

bool planUsesAvx(const fftwf_plan plan)
{
    char* text = fftwf_sprint_plan(plan);
    const bool avx = text != nullptr && std::strstr(text, "avx") != nullptr;
    std::free(text);
    return avx;
}

// FFTW's single-precision real transforms, planned with FFTW_MEASURE (its best plan for this
// machine), out of place: r2c then c2r, unscaled. With avx false, FFTW plans with its SSE2
// codelets only: the yardstick for the four-lane kernel (RealFftKernel/sse2).
void FftwPair(benchmark::State& state, bool avx)
{
    const int n = static_cast<int>(state.range(0));
    fftwMayUseAvx = avx;
    fftwf_cleanup();
    float* real = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_MEASURE);
    fftwf_plan backward = fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_MEASURE);
    const std::vector<float> source = noise(n);
    std::copy(source.begin(), source.end(), real);
    const float scale = 1.0f / static_cast<float>(n);
    if (!avx && (planUsesAvx(forward) || planUsesAvx(backward))) {
        state.SkipWithError("FFTW planned AVX codelets: its processor check could not be answered here");
    } else {
        for (auto _ : state) {
            fftwf_execute(forward);
            fftwf_execute(backward);
            real[0] *= scale; // keeps the values bounded; the one multiply costs nothing
            benchmark::DoNotOptimize(real);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * 2);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(spectrum);
    fftwf_free(real);
    fftwMayUseAvx = true;
}

void FftwR2cC2r(benchmark::State& state)
{
    FftwPair(state, true);
}
BENCHMARK(FftwR2cC2r)->Arg(2048)->Arg(4096);

void FftwR2cC2rWithoutAvx(benchmark::State& state)
{
    FftwPair(state, false);
}
BENCHMARK(FftwR2cC2rWithoutAvx)->Arg(2048)->Arg(4096);
#endif

// One second of 44.1 kHz audio through the detector: 44100 filter steps, 200 analyses.
void PitchDetectorOneSecond(benchmark::State& state)
{
    const std::vector<float>& audio = sungSecond();
    auto detector = std::make_unique<PitchDetector>();
    detector->configure(kRate);
    for (auto _ : state) {
        for (float s : audio) {
            detector->process(s);
        }
        // Pointers only: DoNotOptimize on a float lvalue corrupts it with some GCC versions.
        benchmark::DoNotOptimize(detector.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRate);
    state.counters["period"] = detector->stablePeriod;
}
BENCHMARK(PitchDetectorOneSecond)->Unit(benchmark::kMicrosecond);

#ifdef ZV_BENCH_AUBIO
// aubio's "yinfft" over the same second, window 2048 and hop 220 like the detector.
void AubioYinFftOneSecond(benchmark::State& state)
{
    const std::vector<float>& audio = sungSecond();
    aubio_pitch_t* pitch = new_aubio_pitch("yinfft", 2048, kHop, kRate);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    const int hops = kRate / kHop;
    for (auto _ : state) {
        for (int h = 0; h < hops; ++h) {
            for (int i = 0; i < kHop; ++i) {
                in->data[i] = audio[static_cast<size_t>(h * kHop + i)];
            }
            aubio_pitch_do(pitch, in, out);
        }
        benchmark::DoNotOptimize(out->data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * hops * kHop);
    state.counters["f0"] = out->data[0];
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
}
BENCHMARK(AubioYinFftOneSecond)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
