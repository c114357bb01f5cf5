// The root of the status library's classes: an object is destroyed
// through it, and each derived destructor releases what its class holds.
#pragma once

class CBaseObject {
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
};
