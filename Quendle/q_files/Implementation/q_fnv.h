// FNV-1a, the 64- and 32-bit hashes with their standard offset bases, for
// every hash of bytes the engine and its tools keep: table slots, cache keys
// and checksums. Plain inline functions; any thread.
#pragma once

#include "q_types.h"

constexpr u64 Q_FNV1A64_START = 14695981039346656037ull; // the offset basis
constexpr u64 Q_FNV1A64_PRIME = 1099511628211ull;
constexpr u32 Q_FNV1A32_START = 2166136261u;
constexpr u32 Q_FNV1A32_PRIME = 16777619u;

// Hash with one more byte folded in.
constexpr u64 q_Fnv1a64Byte(u64 Hash, u8 Byte)
{
    return (Hash ^ Byte) * Q_FNV1A64_PRIME;
}
constexpr u32 q_Fnv1a32Byte(u32 Hash, u8 Byte)
{
    return (Hash ^ Byte) * Q_FNV1A32_PRIME;
}

// Hash with Bytes bytes folded in: from the start value, the hash of those
// bytes; pieces folded one after another hash as their bytes run together.
inline u64 q_Fnv1a64(const void* p, size_t Bytes, u64 Hash = Q_FNV1A64_START)
{
    for (size_t i = 0; i < Bytes; i++)
        Hash = q_Fnv1a64Byte(Hash, static_cast<const u8*>(p)[i]);
    return Hash;
}
inline u32 q_Fnv1a32(const void* p, size_t Bytes, u32 Hash = Q_FNV1A32_START)
{
    for (size_t i = 0; i < Bytes; i++)
        Hash = q_Fnv1a32Byte(Hash, static_cast<const u8*>(p)[i]);
    return Hash;
}
