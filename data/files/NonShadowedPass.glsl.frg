// NonShadowedPass, fragment stage: emission, ambient and one light on the
// diffuse, the specular highlight of that light and the environment
// reflection, added in one pass. The #define lines of the material's class
// come before this text: a term is present when its MAP or CONSTANT line is;
// a present term is always scaled by its constant (alike materials share
// this program, and their constants differ).

uniform float backside;
uniform mat4 cameraToWorldMatrix;

#if defined(DIFFUSECONSTANT) || defined(DIFFUSEMAP)
#define HAS_DIFFUSE
uniform vec3 diffuseConstant;
#endif
#ifdef DIFFUSEMAP
uniform sampler2D diffuseMap;
#endif

#if defined(SPECULARCONSTANT) || defined(SPECULARMAP)
#define HAS_SPECULAR
uniform vec3 specularConstant;
#endif
#ifdef SPECULARMAP
uniform sampler2D specularMap;
#endif

uniform vec3 specularExponentConstant;
#ifdef SPECULAREXPONENTMAP
uniform sampler2D specularExponentMap;
#endif

#if defined(EMITCONSTANT) || defined(EMITMAP)
#define HAS_EMIT
uniform vec3 emitConstant;
#endif
#ifdef EMITMAP
uniform sampler2D emitMap;
#endif

#if defined(REFLECTCONSTANT) || defined(REFLECTMAP)
#define HAS_REFLECT
uniform vec3 reflectConstant;
uniform vec3 environmentConstant;
uniform samplerCube environmentMap;
#endif
#ifdef REFLECTMAP
uniform sampler2D reflectMap;
#endif

#ifdef NORMALBUMPMAP
uniform sampler2D normalBumpMap;
uniform float bumpMapScale;
varying vec3 wsTangent;
#endif

uniform vec3 ambientTop;
uniform vec3 ambientBottom;
// World space; w = 0: the direction towards the light.
uniform vec4 lightPosition;
uniform vec3 lightColor;

varying vec3 wsPosition;
varying vec3 wsNormal;
varying vec2 texCoord;

void main() {
    vec3 N = normalize(wsNormal) * backside;
#ifdef NORMALBUMPMAP
    vec3 T = normalize(wsTangent - N * dot(wsTangent, N));
    vec3 B = cross(N, T);
    vec3 bump = texture2D(normalBumpMap, texCoord).rgb * 2.0 - 1.0;
    N = normalize(N + bumpMapScale * (bump.x * T + bump.y * B));
#endif
    vec3 V = normalize(cameraToWorldMatrix[3].xyz - wsPosition);
    vec3 L = normalize(lightPosition.xyz - wsPosition * lightPosition.w);
    float NdotL = max(dot(N, L), 0.0);

    vec3 color = vec3(0.0);
    float alpha = 1.0;

#ifdef HAS_EMIT
    vec3 emit = emitConstant;
#ifdef EMITMAP
    emit *= texture2D(emitMap, texCoord).rgb;
#endif
    color += emit;
#endif

#ifdef HAS_DIFFUSE
    vec4 diffuse = vec4(diffuseConstant, 1.0);
#ifdef DIFFUSEMAP
    diffuse *= texture2D(diffuseMap, texCoord);
#endif
    alpha = diffuse.a;
    // The top ambient everywhere, shading towards the bottom one on faces
    // that look down (as the fixed-function light from below does).
    vec3 ambient = ambientTop + (ambientBottom - ambientTop) * max(-N.y, 0.0);
    color += diffuse.rgb * (ambient + lightColor * NdotL);
#endif

#ifdef HAS_SPECULAR
    vec3 specular = specularConstant;
#ifdef SPECULARMAP
    specular *= texture2D(specularMap, texCoord).rgb;
#endif
    vec3 exponent = specularExponentConstant;
#ifdef SPECULAREXPONENTMAP
    exponent *= texture2D(specularExponentMap, texCoord).rgb;
#endif
    if (NdotL > 0.0) {
        float NdotH = max(dot(N, normalize(L + V)), 0.0001);
        color += specular * lightColor * pow(vec3(NdotH), exponent);
    }
#endif

#ifdef HAS_REFLECT
    vec3 reflection = environmentConstant * textureCube(environmentMap, reflect(-V, N)).rgb;
#ifndef REFLECTWHITE
    reflection *= reflectConstant;
#endif
#ifdef REFLECTMAP
    reflection *= texture2D(reflectMap, texCoord).rgb;
#endif
    color += reflection;
#endif

    gl_FragColor = vec4(color, alpha);
}
