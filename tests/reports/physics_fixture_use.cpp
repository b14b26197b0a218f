// The export tests start from the same program folder as the X-ray data tests.
#include "physics/physics_fixture.cpp"
