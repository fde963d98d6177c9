// An image whose pixels live in a segment shared with the X server (MIT-SHM), for the
// benchmarks that put frames on a window the way the game does; released with it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>

// An image of depth `depth`, width x height, attached on both sides.
class SharedImage {
 public:
  SharedImage(Display* display, Visual* visual, int depth, int width, int height)
      : display_(display),
        image_(XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                               &segment_, static_cast<unsigned>(width),
                               static_cast<unsigned>(height))) {
    segment_.shmid =
        shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * height, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    XShmAttach(display, &segment_);
    XSync(display, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides have detached
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;
  ~SharedImage() {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    image_->data = nullptr;  // the segment is not the image's to free
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
  }
  XImage& Image() const { return *image_; }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_;
};
