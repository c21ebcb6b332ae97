// Scalar types shared by the whole engine. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t s8;
typedef std::uint8_t u8;
typedef std::int16_t s16;
typedef std::uint16_t u16;
typedef std::int32_t s32;
typedef std::uint32_t u32;
typedef std::int64_t s64;
typedef std::uint64_t u64;
typedef float f32;
typedef double f64;

// The engine's 32-bit boolean: stored in files and structures as four bytes.
typedef s32 qbool;

// One UTF-16 code unit (never wchar_t, which is 32 bits here).
typedef char16_t qwchar;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#if defined(__GNUC__)
#define Q_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define Q_PRINTF_FORMAT(fmt, args)
#endif
