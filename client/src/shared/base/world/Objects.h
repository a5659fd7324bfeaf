#pragma once
// The world objects.
#include "render/DrawItem.h"

#include <cstdint>

class CObj : public CDrawItem {};

class CDynamicObj : public CObj {
public:
    std::uint32_t serial = 0;
};

class CContainerObj : public CDynamicObj {};
class CMobile : public CContainerObj {
public:
    std::uint32_t warMode = 0;
};
class CPlayerMobile : public CMobile {};
