// Named points in the writers where a trial harness kills the program, to
// show that a run killed there leaves nothing half done for the next run.
//
// Nothing happens at a point unless a hook is set: the tests set it in a
// child process, and the translator sets it from ZQ_KILL_AT=<point>:<n>
// (the n-th time the run passes <point> it ends as kill -9 would end it).
#pragma once

namespace zq::platform {

inline void (*crashPointHook)(const char* point) = nullptr;

inline void crashPoint(const char* point) {
    if (crashPointHook) crashPointHook(point);
}

// Sets the hook from the environment variable ZQ_KILL_AT, when it is set.
void killAtFromEnvironment();

}  // namespace zq::platform
