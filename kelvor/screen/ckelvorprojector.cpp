#include "screen/ckelvorprojector.h"

CKelvorProjector::CKelvorProjector()
{
    SelectVideoMode(0);
}

CKelvorProjector::~CKelvorProjector() = default;
