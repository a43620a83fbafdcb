// Entry point: everything else lives in the library the tests link too.
int OrtzMain(int argc, char** argv);

int main(int argc, char** argv) { return OrtzMain(argc, argv); }
