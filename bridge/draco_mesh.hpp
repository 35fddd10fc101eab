/*
 * Gives the C interface's mesh handle its contents, held by value.
 */
#pragma once

#include "bridge/draco_process.hpp"

struct draco_mesh {
    kestrune::bridge::DecodedMesh decoded;
};
