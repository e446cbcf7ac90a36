#version 330 core
// The grade of the preview, the same numbers as the CPU grade: the exposure gain, the tetrahedral cube
// look-up on the clamped colour, then white balance, contrast and saturation folded into one matrix and
// bias (which also carries the exposure gain when there is no cube).
in vec2 uv;
out vec4 color;
uniform sampler2D frame;
uniform sampler3D cube;
uniform bool useCube;
uniform float cubeEdge;
uniform vec3 gain;
uniform mat3 matrix;
uniform vec3 bias;

// From the cell's lower corner one step along the axis that lies furthest into the cell, then along the
// next, then to the upper corner: four entries, as the export's lut3d filter reads them.
vec3 lookUp(vec3 x) {
    vec3 position = x * (cubeEdge - 1.0);
    vec3 low = min(floor(position), vec3(cubeEdge - 2.0));
    vec3 f = position - low;
    ivec3 base = ivec3(low);
    ivec3 first;
    ivec3 second;
    vec4 w;
    if (f.r > f.g) {
        if (f.g > f.b) {
            first = ivec3(1, 0, 0); second = ivec3(1, 1, 0); w = vec4(1.0 - f.r, f.r - f.g, f.g - f.b, f.b);
        } else if (f.r > f.b) {
            first = ivec3(1, 0, 0); second = ivec3(1, 0, 1); w = vec4(1.0 - f.r, f.r - f.b, f.b - f.g, f.g);
        } else {
            first = ivec3(0, 0, 1); second = ivec3(1, 0, 1); w = vec4(1.0 - f.b, f.b - f.r, f.r - f.g, f.g);
        }
    } else if (f.b > f.g) {
        first = ivec3(0, 0, 1); second = ivec3(0, 1, 1); w = vec4(1.0 - f.b, f.b - f.g, f.g - f.r, f.r);
    } else if (f.b > f.r) {
        first = ivec3(0, 1, 0); second = ivec3(0, 1, 1); w = vec4(1.0 - f.g, f.g - f.b, f.b - f.r, f.r);
    } else {
        first = ivec3(0, 1, 0); second = ivec3(1, 1, 0); w = vec4(1.0 - f.g, f.g - f.r, f.r - f.b, f.b);
    }
    return w.x * texelFetch(cube, base, 0).rgb + w.y * texelFetch(cube, base + first, 0).rgb +
           w.z * texelFetch(cube, base + second, 0).rgb + w.w * texelFetch(cube, base + ivec3(1), 0).rgb;
}

void main() {
    vec3 c = texture(frame, uv).rgb;
    if (useCube) {
        c = lookUp(clamp(c * gain, 0.0, 1.0));
    }
    color = vec4(clamp(matrix * c + bias, 0.0, 1.0), 1.0);
}
