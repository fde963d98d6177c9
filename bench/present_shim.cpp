// Preloaded into an SDL program by bench/window_bench.py: counts the frames the program
// presents, through SDL's window surface or straight through XShmPutImage, without changing
// the program. Once QUORVEL_BENCH_WARMUP frames have gone by it times the next
// QUORVEL_BENCH_FRAMES, then writes one line of JSON to QUORVEL_BENCH_OUT and ends the process:
// frames, seconds, milliseconds from QUORVEL_BENCH_LAUNCH_NS (the launcher's CLOCK_MONOTONIC) to
// the first present, the peak resident memory in KiB, the allocations (malloc, calloc,
// realloc) made while the frames were timed, the process's CPU seconds (all its threads) over
// those frames, and the interval from the call of each timed present to the next's in
// milliseconds.
//
// SDL looks up XShmPutImage in libXext itself, so its own presents are counted once, as
// SDL_UpdateWindowSurface.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

struct SDL_Window;

// glibc's own allocator, under the names it exports besides malloc's.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

namespace {

bool countingAllocations = false;
std::int64_t allocations = 0;

std::int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int64_t NowNs() {
  return ClockNs(CLOCK_MONOTONIC);
}

std::int64_t Setting(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoll(text, nullptr, 10) : fallback;
}

// VmHWM from /proc/self/status: the most memory the process ever had resident.
std::int64_t PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::strtoll(line.c_str() + 6, nullptr, 10);
    }
  }
  return -1;
}

std::vector<std::int64_t> Reserved(std::int64_t size) {
  std::vector<std::int64_t> values;
  values.reserve(static_cast<std::size_t>(size));
  return values;
}

struct Count {
  std::int64_t warmup = Setting("QUORVEL_BENCH_WARMUP", 30);
  std::int64_t frames = Setting("QUORVEL_BENCH_FRAMES", 300);
  std::int64_t launchNs = Setting("QUORVEL_BENCH_LAUNCH_NS", 0);
  std::int64_t presented = 0;
  std::int64_t firstNs = 0;  // when the first present returned
  std::int64_t startNs = 0;  // when the warm-up ended
  std::int64_t cpuStartNs = 0;
  std::int64_t previousCallNs = 0;
  std::vector<std::int64_t> intervalsNs = Reserved(frames);  // made before counting starts
};

void Finish(const Count& count, std::int64_t endNs) {
  countingAllocations = false;
  const char* out = std::getenv("QUORVEL_BENCH_OUT");
  if (FILE* file = std::fopen(out != nullptr ? out : "/dev/stdout", "w")) {
    std::fprintf(file,
                 "{\"frames\": %lld, \"seconds\": %.6f, \"first_present_ms\": %.3f, "
                 "\"peak_rss_kib\": %lld, \"allocations\": %lld, \"cpu_seconds\": %.6f, "
                 "\"intervals_ms\": [",
                 static_cast<long long>(count.frames),
                 static_cast<double>(endNs - count.startNs) / 1e9,
                 static_cast<double>(count.firstNs - count.launchNs) / 1e6,
                 static_cast<long long>(PeakResidentKiB()), static_cast<long long>(allocations),
                 static_cast<double>(ClockNs(CLOCK_PROCESS_CPUTIME_ID) - count.cpuStartNs) / 1e9);
    for (std::size_t i = 0; i < count.intervalsNs.size(); ++i) {
      std::fprintf(file, "%s%.4f", i == 0 ? "" : ", ",
                   static_cast<double>(count.intervalsNs[i]) / 1e6);
    }
    std::fprintf(file, "]}\n");
    std::fclose(file);
  }
  _exit(0);
}

// One frame presented, its present called at `calledNs`: the count, and the timing once the
// warm-up is over. The intervals run from one call to the next, as a frame limiter spaces them.
void Presented(std::int64_t calledNs) {
  static Count count;
  const std::int64_t now = NowNs();
  ++count.presented;
  if (count.presented > count.warmup + 1) {
    count.intervalsNs.push_back(calledNs - count.previousCallNs);
  }
  count.previousCallNs = calledNs;
  if (count.presented == 1) {
    count.firstNs = now;
  }
  if (count.presented == count.warmup + 1) {
    count.startNs = now;
    count.cpuStartNs = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
    countingAllocations = true;
  }
  if (count.presented == count.warmup + 1 + count.frames) {
    Finish(count, now);
  }
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  allocations += countingAllocations ? 1 : 0;
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  allocations += countingAllocations ? 1 : 0;
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* memory, std::size_t size) {
  allocations += countingAllocations ? 1 : 0;
  return __libc_realloc(memory, size);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Present = int (*)(SDL_Window*);
  static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  const std::int64_t called = NowNs();
  const int result = real(window);
  Presented(called);
  return result;
}

extern "C" Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX,
                             int srcY, int x, int y, unsigned width, unsigned height,
                             Bool sendEvent) {
  using Put =
      Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  static const auto real = reinterpret_cast<Put>(dlsym(RTLD_NEXT, "XShmPutImage"));
  const std::int64_t called = NowNs();
  const Bool result =
      real(display, drawable, gc, image, srcX, srcY, x, y, width, height, sendEvent);
  Presented(called);
  return result;
}
