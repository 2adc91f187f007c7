// Only here to make the test programs' shared precompiled header.
int main() { return 0; }
