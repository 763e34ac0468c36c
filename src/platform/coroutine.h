// One name for the coroutine library on both toolchains: g++ has <coroutine>, the web
// toolchain's older C++ library only <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace cw::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace cw::co
#else
#include <experimental/coroutine>
namespace cw::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace cw::co
#endif
