/*
 * Sets the connection screen up in video mode 0 on construction.
 */
#include "VtxScreenConnection.h"

CVtxScreenConnection::CVtxScreenConnection()
{
    SelectVideoMode(0);
}

CVtxScreenConnection::~CVtxScreenConnection() = default;
