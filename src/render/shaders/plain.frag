uniform vec4 plain_color;

out vec4 fragment;

void main() { fragment = plain_color; }
