# find_package(ortzmod): the module library as the target ortzmod::ortzmod.
include("${CMAKE_CURRENT_LIST_DIR}/ortzmodTargets.cmake")
