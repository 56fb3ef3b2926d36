#pragma once
// The longest names the station's files hold: a device name as Device Setup takes it, a tag
// name as the configurator takes it (a loop's SP and %Out names 22 characters, every other
// tag name 20).
namespace namelimits {
constexpr int kDevice = 20;
constexpr int kTag = 22;
}  // namespace namelimits
