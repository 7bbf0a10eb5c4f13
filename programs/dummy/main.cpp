// Probes that a program builds and runs in this environment; does nothing else.
int main() { return 0; }
