// The translation unit that compiles the test programs' shared precompiled header
// (kivora_test_program in cmake/Build.cmake); it holds nothing of its own.
