// The precompiled header of the tests (tests/CMakeLists.txt) is made with this empty file.
