#pragma once

#include <cstdint>
#include <functional>

// A handle the toolkit understands as a parent: a host window's handle (see
// platform/system/WindowHandles.h) or a control's engine handle. Control handles
// live in their own range, so the two never collide.
using EngineHandle = std::int64_t;

// An ARGB colour (0xAARRGGBB).
using Argb = std::uint32_t;
constexpr Argb OpaqueWhite = 0xFFFFFFFF;

// An event handler. A result of 1 consumes the event (the toolkit's own action
// for it, such as a caption button closing its window, does not run).
using ToolkitHandler = std::function<int()>;

// A handler that runs a procedure and lets the event go on (result 0).
template <class Procedure> ToolkitHandler Continuing(Procedure procedure)
{
    return [procedure] {
        procedure();
        return 0;
    };
}

// Whether a handle is a control's engine handle (otherwise it may name a window).
bool IsControlHandle(EngineHandle handle);

// Messages delivered to custom controls (BaseControl::OnMessage).
namespace ToolkitMessage {
constexpr int Create = 1;
constexpr int Destroy = 2;
constexpr int Paint = 15;
constexpr int Timer = 275;
constexpr int MouseMove = 512;
constexpr int LButtonDown = 513;
constexpr int LButtonUp = 514;
constexpr int RButtonDown = 516;
constexpr int RButtonUp = 517;
constexpr int MouseEntered = 20106;
constexpr int MouseLeft = 20107;
constexpr int TransitionStarts = 20111;
constexpr int TransitionEnded = 20112;
} // namespace ToolkitMessage

// Paint states of custom controls.
namespace ToolkitState {
constexpr int Normal = 0;
constexpr int Pressed = 8;
constexpr int Hover = 128;
} // namespace ToolkitState

// The lParam of a mouse message: x in the low 16 bits, y in the high 16 bits.
inline std::int64_t MouseParam(int x, int y)
{
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(x & 0xFFFF));
}
// The x of a mouse message's lParam (sign-extended low 16 bits).
inline int MouseParamX(std::int64_t lParam)
{
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
// The y of a mouse message's lParam (sign-extended high 16 bits).
inline int MouseParamY(std::int64_t lParam)
{
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}
