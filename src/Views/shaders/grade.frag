#version 330 core
// The grade's kernel as Grading/GradeDefinition folds it, the same numbers as the CPU grade. The preview's
// maths: the exposure gain, the tetrahedral cube look-up on the clamped colour, then white balance,
// contrast and saturation folded into one matrix and bias (which also carries the exposure gain when there
// is no cube). Built with EXPORT for the export's maths: the gain clipped, the cube, colorbalance's
// lightness-weighted shift, the saturation matrix clipped, and eq's fixed-point contrast on luma. Built
// with CUBE when there is a cube to look up, and with SPLIT for a split comparison: the pixels left of the
// divider keep the frame's own colour, and the divider with its grip is drawn in the same pass.
in vec2 uv;
in vec2 upright;
out vec4 color;
uniform sampler2D frame;
uniform sampler3D cube;
uniform float cubeEdge;
uniform vec3 gain;
uniform mat3 matrix;
uniform vec3 bias;
#ifdef EXPORT
// colorbalance's shift (with its scale), added to red and taken from blue.
uniform float balance;
// What the gain's result and the matrix's are clipped to (the export's float stretch or 16-bit RGB).
uniform float gainCeiling;
uniform float matrixCeiling;
// eq's contrast: on when useContrast, luma by lumaWeights in 8-bit code values, its fixed-point factor
// (4096 = 1) and offset.
uniform bool useContrast;
uniform vec3 lumaWeights;
uniform float contrastScale;
uniform float contrastOffset;
#endif
#ifdef SPLIT
// The export's own frame (upright), shown left of the divider in place of the original when set.
uniform sampler2D proof;
uniform bool useProof;
// Window x of the divider, its half width and the grip's centre and radius, in device pixels.
uniform float splitX;
uniform float dividerHalfWidth;
uniform vec2 grip;
uniform float gripRadius;
#endif

#ifdef CUBE
// From the cell's lower corner one step along the axis that lies furthest into the cell, then along the
// next, then to the upper corner: four entries, as the export's lut3d filter reads them. Written without
// branches: a software GL runs every branch of a group of pixels, which made this six times dearer.
vec3 lookUp(vec3 x) {
    vec3 position = x * (cubeEdge - 1.0);
    vec3 low = min(floor(position), vec3(cubeEdge - 2.0));
    vec3 f = position - low;
    ivec3 base = ivec3(low);
    // The order of the three fractions, ties broken as the CPU grade breaks them.
    float rg = float(f.r > f.g);
    float gb = float(f.g > f.b);
    float rb = float(f.r > f.b);
    float bg = float(f.b > f.g);
    float br = float(f.b > f.r);
    vec3 largest = vec3(rg * rb, (1.0 - rg) * (1.0 - bg),
                        rg * (1.0 - rb) + (1.0 - rg) * bg);
    vec3 smallest = vec3((1.0 - rg) * max(bg, br), rg * (1.0 - gb),
                         rg * gb + (1.0 - rg) * (1.0 - bg) * (1.0 - br));
    vec3 middle = vec3(1.0) - largest - smallest;
    float fLargest = dot(f, largest);
    float fMiddle = dot(f, middle);
    float fSmallest = dot(f, smallest);
    ivec3 first = base + ivec3(largest);
    ivec3 second = base + ivec3(vec3(1.0) - smallest);
    return (1.0 - fLargest) * texelFetch(cube, base, 0).rgb + (fLargest - fMiddle) * texelFetch(cube, first, 0).rgb +
           (fMiddle - fSmallest) * texelFetch(cube, second, 0).rgb + fSmallest * texelFetch(cube, base + ivec3(1), 0).rgb;
}
#endif

#ifdef EXPORT
// The shadows', midtones' and highlights' weights together at a lightness (max + min) of 0 to 2.
float balanceWeight(float lightness) {
    float shadows = clamp((0.333 - lightness) * 4.0 + 0.5, 0.0, 1.0);
    float midtones = clamp((lightness - 0.333) * 4.0 + 0.5, 0.0, 1.0) *
                     clamp((1.0 - lightness - 0.333) * 4.0 + 0.5, 0.0, 1.0);
    float highlights = clamp((lightness + 0.333 - 1.0) * 4.0 + 0.5, 0.0, 1.0);
    return shadows + midtones + highlights;
}

vec3 exportGrade(vec3 c) {
    c = clamp(c * gain, 0.0, gainCeiling);
#ifdef CUBE
    c = clamp(lookUp(c), 0.0, 1.0);
#endif
    float lightness = max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b);
    float shift = balance * balanceWeight(lightness);
    c = clamp(c + vec3(shift, 0.0, -shift), 0.0, 1.0);
    c = clamp(matrix * c + bias, 0.0, matrixCeiling);
    if (useContrast) {
        float y = 16.0 + 219.0 * dot(lumaWeights, c);
        float coded = clamp(floor(y + 0.5), 0.0, 255.0);
        float contrasted = clamp(floor(coded * contrastScale / 4096.0) + contrastOffset, 0.0, 255.0);
        c = clamp(c + vec3((contrasted - y) / 219.0), 0.0, 1.0);
    }
    return c;
}
#endif

void main() {
    vec3 source = texture(frame, uv).rgb;
    vec3 c = source;
#ifdef EXPORT
    vec3 graded = exportGrade(c);
#else
#ifdef CUBE
    c = lookUp(clamp(c * gain, 0.0, 1.0));
#endif
    vec3 graded = clamp(matrix * c + bias, 0.0, 1.0);
#endif
#ifdef SPLIT
    // A select, not a branch: both sides are already computed.
    vec3 left = useProof ? texture(proof, upright).rgb : source;
    vec3 shown = mix(left, graded, bvec3(gl_FragCoord.x >= splitX));
    // The divider: a soft dark edge under a white line, and a round white grip with a dark rim.
    float across = abs(gl_FragCoord.x - splitX);
    float fromGrip = length(gl_FragCoord.xy - grip);
    float edge = clamp(dividerHalfWidth + 1.5 - across, 0.0, 1.0) * 0.35;
    float rim = clamp(gripRadius + 1.5 - fromGrip, 0.0, 1.0) * 0.45;
    shown = mix(shown, vec3(0.0), max(edge, rim));
    float line = clamp(dividerHalfWidth + 0.5 - across, 0.0, 1.0);
    float disc = clamp(gripRadius + 0.5 - fromGrip, 0.0, 1.0);
    shown = mix(shown, vec3(0.94), max(line, disc));
    color = vec4(shown, 1.0);
#else
    color = vec4(graded, 1.0);
#endif
}
