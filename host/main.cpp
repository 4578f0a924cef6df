// Not built yet: the host's main is being written.
int main() { return 0; }
