#include "wayland_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <limits>

namespace wayland_present {

namespace {

const wl_buffer_listener ReleaseListener{
    .release = [](void* data, wl_buffer* /*buffer*/) { *static_cast<bool*>(data) = false; },
};

std::size_t BytesOf(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height)
    : width_(width), height_(height), bytes_(BytesOf(width, height)) {
  // A pool's size is a signed 32-bit count of bytes.
  if (width <= 0 || height <= 0 || bytes_ > std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  fd_ = memfd_create("quorvel-frame", MFD_CLOEXEC);
  if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(bytes_)) != 0) {
    return;
  }
  memory_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (memory_ == MAP_FAILED) {
    memory_ = nullptr;
    return;
  }
  pool_ = wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(bytes_));
  buffer_ = wl_shm_pool_create_buffer(pool_, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  if (buffer_ != nullptr) {
    wl_buffer_add_listener(buffer_, &ReleaseListener, &held_);
  }
}

ShmBuffer::~ShmBuffer() {
  // The compositor keeps its own mapping of what it still shows, so a held buffer may go too.
  if (buffer_ != nullptr) {
    wl_buffer_destroy(buffer_);
  }
  if (pool_ != nullptr) {
    wl_shm_pool_destroy(pool_);
  }
  if (memory_ != nullptr) {
    munmap(memory_, bytes_);
  }
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::span<std::uint32_t> ShmBuffer::Words() const {
  return {static_cast<std::uint32_t*>(memory_), bytes_ / 4};
}

}  // namespace wayland_present
