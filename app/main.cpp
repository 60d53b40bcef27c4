// The glyphalyzer command (being built).
int main() { return 0; }
