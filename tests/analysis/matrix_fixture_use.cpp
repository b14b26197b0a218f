// The outer iteration is tested on the matrix-correction fixture of the X-ray data tests.
#include "physics/matrix_fixture.cpp"
#include "physics/physics_fixture.cpp"
