// Two wlroots protocols the tools speak that are not in Debian's wayland-protocols, described
// here as wayland-scanner would, requests and events in the protocols' order: screencopy
// (zwlr_screencopy_manager_v1, version 3), which copies what an output shows and says when it
// was shown, and the virtual pointer (zwlr_virtual_pointer_manager_v1).
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstdint>

namespace wlr {

// wl_message takes its types through a pointer to non-const, so the type arrays are not const.
inline constinit std::array<const wl_interface*, 8> NoTypes{};

constexpr std::uint32_t ScreencopyVersion = 3;
constexpr std::uint32_t CaptureOutputRegionRequest = 1;
constexpr std::uint32_t FrameDestroyRequest = 1;
constexpr std::uint32_t CopyWithDamageRequest = 2;

inline constinit std::array<const wl_interface*, 1> CopyTypes{&wl_buffer_interface};
inline const std::array<wl_message, 3> FrameRequests{{
    {"copy", "o", CopyTypes.data()},
    {"destroy", "", NoTypes.data()},
    {"copy_with_damage", "2o", CopyTypes.data()},
}};
inline const std::array<wl_message, 7> FrameEvents{{
    {"buffer", "uuuu", NoTypes.data()},
    {"flags", "u", NoTypes.data()},
    {"ready", "uuu", NoTypes.data()},
    {"failed", "", NoTypes.data()},
    {"damage", "2uuuu", NoTypes.data()},
    {"linux_dmabuf", "3uuu", NoTypes.data()},
    {"buffer_done", "3", NoTypes.data()},
}};
inline const wl_interface FrameInterface{"zwlr_screencopy_frame_v1", 3,
                                         FrameRequests.size(),       FrameRequests.data(),
                                         FrameEvents.size(),         FrameEvents.data()};
inline constinit std::array<const wl_interface*, 7> CaptureTypes{
    &FrameInterface, nullptr, &wl_output_interface, nullptr, nullptr, nullptr, nullptr};
inline const std::array<wl_message, 3> ScreencopyRequests{{
    {"capture_output", "nio", CaptureTypes.data()},
    {"capture_output_region", "nioiiii", CaptureTypes.data()},
    {"destroy", "", NoTypes.data()},
}};
inline const wl_interface ScreencopyInterface{
    "zwlr_screencopy_manager_v1", 3, ScreencopyRequests.size(),
    ScreencopyRequests.data(),    0, nullptr};

// The events of a zwlr_screencopy_frame_v1, for wl_proxy_add_listener.
struct FrameListener {
  void (*buffer)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*flags)(void*, wl_proxy*, std::uint32_t);
  void (*ready)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*failed)(void*, wl_proxy*);
  void (*damage)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*dmabuf)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*bufferDone)(void*, wl_proxy*);
};

// The presentation time a frame's ready event gives, in nanoseconds of CLOCK_MONOTONIC.
constexpr std::uint64_t ShownAt(std::uint32_t secondsHigh, std::uint32_t secondsLow,
                                std::uint32_t nanoseconds) {
  const std::uint64_t seconds = (std::uint64_t{secondsHigh} << 32) | secondsLow;
  return seconds * 1'000'000'000ULL + nanoseconds;
}

constexpr std::uint32_t CreatePointerRequest = 0;
constexpr std::uint32_t PointerMotionAbsoluteRequest = 1;
constexpr std::uint32_t PointerFrameRequest = 4;
constexpr std::uint32_t DestroyPointerRequest = 8;
inline const std::array<wl_message, 9> PointerRequests{{
    {"motion", "uff", NoTypes.data()},
    {"motion_absolute", "uuuuu", NoTypes.data()},
    {"button", "uuu", NoTypes.data()},
    {"axis", "uuf", NoTypes.data()},
    {"frame", "", NoTypes.data()},
    {"axis_source", "u", NoTypes.data()},
    {"axis_stop", "uu", NoTypes.data()},
    {"axis_discrete", "uufi", NoTypes.data()},
    {"destroy", "", NoTypes.data()},
}};
inline const wl_interface PointerInterface{"zwlr_virtual_pointer_v1", 1, PointerRequests.size(),
                                           PointerRequests.data(),    0, nullptr};
inline constinit std::array<const wl_interface*, 2> CreatePointerTypes{&wl_seat_interface,
                                                                       &PointerInterface};
inline const std::array<wl_message, 2> PointerManagerRequests{{
    {"create_virtual_pointer", "?on", CreatePointerTypes.data()},
    {"destroy", "", NoTypes.data()},
}};
inline const wl_interface PointerManagerInterface{
    "zwlr_virtual_pointer_manager_v1", 1, PointerManagerRequests.size(),
    PointerManagerRequests.data(),     0, nullptr};

}  // namespace wlr
