// One wl_shm buffer of 0x00RRGGBB words (WL_SHM_FORMAT_XRGB8888, the store's own layout) in a
// memfd of its own, and whether the compositor still holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

namespace wayland_present {

class ShmBuffer {
 public:
  // width x height words, rows packed. Check Usable(): memory or the pool can run out.
  ShmBuffer(wl_shm* shm, int width, int height);
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;
  ~ShmBuffer();

  bool Usable() const { return buffer_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::span<std::uint32_t> Words() const;
  wl_buffer* Buffer() const { return buffer_; }

  // Attached and committed, until the compositor's release arrives.
  bool Held() const { return held_; }
  void MarkHeld() { held_ = true; }

 private:
  int width_;
  int height_;
  std::size_t bytes_;
  int fd_ = -1;
  void* memory_ = nullptr;
  wl_shm_pool* pool_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool held_ = false;
};

}  // namespace wayland_present
