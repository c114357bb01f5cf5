// Layout checks of records that callers of both builds share: one row per
// field with its offset in the 64-bit build, then in the 32-bit build (a
// record without pointers gives the same offset twice).
#pragma once
#include <cstddef>

#if defined(_WIN64)
#define QZ_RECORD_SIZE(type, size64, size32) static_assert(sizeof(type) == (size64), #type)
#define QZ_FIELD_AT(type, field, at64, at32) static_assert(offsetof(type, field) == (at64), #type "::" #field)
#else
#define QZ_RECORD_SIZE(type, size64, size32) static_assert(sizeof(type) == (size32), #type)
#define QZ_FIELD_AT(type, field, at64, at32) static_assert(offsetof(type, field) == (at32), #type "::" #field)
#endif
