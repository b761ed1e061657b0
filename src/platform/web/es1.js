// OpenGL ES 1.1 on WebGL, for the calls the program makes: the fixed-function pipeline of those
// calls as ES 1.1 specifies it, drawn by one small shader.
//
// What the program relies on is kept exactly: client arrays read at draw time (each draw copies
// the vertices it draws from the program's memory), the model-view, projection and texture
// matrices applied in that order, the texture environment GL_MODULATE with the current colour
// opaque white, and a texture that is not complete (no level 0, a side that is not a power of
// two, a mipmap filter without mipmaps) turning texturing off, so that fragments take the current
// colour where WebGL would sample black. Invalid arguments leave the state as it was, as ES does
// when it records an error; the program queries none. An image larger than the largest texture
// the browser takes is the one refusal the program cannot see and a user would: a plainly wrong
// picture. It is the toolkit's fatal error, with its box and the end with 1 (ostrelGL.fatal).
// The toolkit makes the WebGL context and hands it over (ostrelGL.attach) before the program's
// first call. The layer keeps what it set in WebGL, the pixels of every texture included, so that
// when the browser gives back a context it had lost, the next frame is drawn as before
// (ostrelGL.restore).

mergeInto(LibraryManager.library, {
  $ostrelGL: {
    gl: null,
    program: null,
    locations: {},
    buffers: [],
    // Matrices, column-major: GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE.
    matrices: {},
    mode: 0x1700,
    combinedDirty: true,
    combined: null,
    translation: null,
    unit: null,
    texturing: false,
    // Texture objects by name; 0 is the default object, as in ES.
    textures: {},
    nextName: 1,
    bound: null,
    // GL_VERTEX_ARRAY and GL_TEXTURE_COORD_ARRAY: enabled, size, type, stride, address.
    arrays: {},
    warned: {},
    // Bytes per component of GL_BYTE, GL_SHORT, GL_FIXED and GL_FLOAT.
    typeBytes: {0x1400: 1, 0x1402: 2, 0x140C: 4, 0x1406: 4},

    vertexShader:
      'attribute vec4 position;\n' +
      'attribute vec4 texCoord;\n' +
      'uniform mat4 modelViewProjection;\n' +
      'uniform mat4 textureMatrix;\n' +
      'varying vec4 str;\n' +
      'void main() {\n' +
      '  gl_Position = modelViewProjection * position;\n' +
      '  str = textureMatrix * texCoord;\n' +
      '}\n',
    fragmentShader:
      '#ifdef GL_FRAGMENT_PRECISION_HIGH\n' +
      'precision highp float;\n' +
      '#else\n' +
      'precision mediump float;\n' +
      '#endif\n' +
      'uniform sampler2D texture;\n' +
      'uniform bool textured;\n' +
      'uniform vec4 colour;\n' +
      'varying vec4 str;\n' +
      'void main() {\n' +
      '  vec4 fragment = colour;\n' +
      '  if (textured) fragment *= texture2DProj(texture, str);\n' +
      '  gl_FragColor = fragment;\n' +
      '}\n',

    identity: function () {
      return new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
    },

    // a = a x b, both column-major.
    product: null,
    multiply: function (a, b) {
      var product = ostrelGL.product;
      for (var column = 0; column < 4; ++column) {
        for (var row = 0; row < 4; ++row) {
          var sum = 0;
          for (var k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
          product[column * 4 + row] = sum;
        }
      }
      a.set(product);
    },

    compile: function (type, source) {
      var gl = ostrelGL.gl, shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
        throw new Error('ES 1.1 layer: shader: ' + gl.getShaderInfoLog(shader));
      }
      return shader;
    },

    attach: function (gl) {
      ostrelGL.gl = gl;
      ostrelGL.setUp();
      ostrelGL.combined = new Float32Array(16);
      ostrelGL.product = new Float32Array(16);
      ostrelGL.translation = ostrelGL.identity();
      ostrelGL.unit = ostrelGL.identity();
      ostrelGL.matrices = {0x1700: ostrelGL.identity(), 0x1701: ostrelGL.identity(), 0x1702: ostrelGL.identity()};
      ostrelGL.arrays = {
        0x8074: {enabled: false, size: 4, type: 0x1406, stride: 0, address: 0, index: 0},
        0x8078: {enabled: false, size: 4, type: 0x1406, stride: 0, address: 0, index: 1},
      };
      ostrelGL.textures = {0: ostrelGL.newTexture(gl.createTexture())};
      ostrelGL.bound = ostrelGL.textures[0];
      gl.bindTexture(gl.TEXTURE_2D, ostrelGL.bound.texture);
    },

    // The layer's own WebGL objects and settings: the program, its uniforms, the vertex buffers.
    setUp: function () {
      var gl = ostrelGL.gl;
      var program = gl.createProgram();
      gl.attachShader(program, ostrelGL.compile(gl.VERTEX_SHADER, ostrelGL.vertexShader));
      gl.attachShader(program, ostrelGL.compile(gl.FRAGMENT_SHADER, ostrelGL.fragmentShader));
      gl.bindAttribLocation(program, 0, 'position');
      gl.bindAttribLocation(program, 1, 'texCoord');
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
        throw new Error('ES 1.1 layer: program: ' + gl.getProgramInfoLog(program));
      }
      gl.useProgram(program);
      ostrelGL.program = program;
      ['modelViewProjection', 'textureMatrix', 'texture', 'textured', 'colour'].forEach(function (name) {
        ostrelGL.locations[name] = gl.getUniformLocation(program, name);
      });
      gl.uniform1i(ostrelGL.locations.texture, 0);
      // The current colour, never changed by the program: opaque white.
      gl.uniform4f(ostrelGL.locations.colour, 1, 1, 1, 1);
      gl.uniformMatrix4fv(ostrelGL.locations.textureMatrix, false, ostrelGL.identity());
      ostrelGL.combinedDirty = true;
      // Each draw's vertices go to the next buffer of a small ring per array, so that no upload
      // waits for a draw still reading the buffer before it.
      ostrelGL.buffers = [[], []];
      for (var ring = 0; ring < 8; ++ring) ostrelGL.buffers.forEach(function (buffers) { buffers.push(gl.createBuffer()); });
      ostrelGL.nextBuffer = 0;
      // Attribute 1 when its array is off: the current texture coordinates (0, 0, 0, 1).
      gl.vertexAttrib4f(1, 0, 0, 0, 1);
      // A lost context answers null; the side it had before still holds for the program.
      ostrelGL.largestSide = gl.getParameter(gl.MAX_TEXTURE_SIZE) || ostrelGL.largestSide;
    },

    // After the browser has given back a lost context: everything the layer had set, made anew.
    // The matrices and client arrays are the layer's own and were never lost.
    restore: function () {
      var gl = ostrelGL.gl;
      ostrelGL.setUp();
      Object.keys(ostrelGL.textures).forEach(function (name) {
        var object = ostrelGL.textures[name];
        object.texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, object.texture);
        object.levels.forEach(function (kept, level) {
          gl.texImage2D(gl.TEXTURE_2D, level, kept.format, kept.width, kept.height, 0, kept.format, kept.type, kept.data);
        });
        Object.keys(object.parameters).forEach(function (parameter) {
          gl.texParameteri(gl.TEXTURE_2D, Number(parameter), object.parameters[parameter]);
        });
      });
      gl.bindTexture(gl.TEXTURE_2D, ostrelGL.bound.texture);
      var set = ostrelGL.set;
      Object.keys(set.enabled).forEach(function (capability) {
        gl.enable(Number(capability));
      });
      if (set.depthFunc !== undefined) gl.depthFunc(set.depthFunc);
      if (set.clearColor) gl.clearColor.apply(gl, set.clearColor);
      if (set.clearDepth !== undefined) gl.clearDepth(set.clearDepth);
      if (set.blendFunc) gl.blendFunc.apply(gl, set.blendFunc);
      if (set.viewport) gl.viewport.apply(gl, set.viewport);
    },

    // What the program set in WebGL beyond textures, by call: made anew by restore.
    set: {enabled: {}},
    largestSide: 0,
    // The toolkit's fatal error, given by the toolkit when it attaches: what (and what the user is
    // told), then the end with 1.
    fatal: null,

    warnOnce: function (what) {
      if (ostrelGL.warned[what]) return;
      ostrelGL.warned[what] = true;
      console.warn('ES 1.1 layer: ' + what + ' is not supported');
    },

    newTexture: function (texture) {
      // Levels by number: width, height, format, type and a copy of the pixels (null for none).
      // ES's defaults for the filters and wraps; the parameters set, by name, for restore.
      return {texture: texture, levels: [], minFilter: 0x2702, magFilter: 0x2601, parameters: {}};
    },

    isPowerOfTwo: function (n) {
      return n > 0 && (n & (n - 1)) === 0;
    },

    // ES 1.1 texture completeness: level 0 there; with a mipmap filter, every level down to 1 x 1,
    // each half the size of the one before, in one format.
    complete: function (object) {
      var base = object.levels[0];
      if (!base || base.width === 0 || base.height === 0) return false;
      if (object.minFilter === 0x2600 || object.minFilter === 0x2601) return true;
      var width = base.width, height = base.height;
      for (var level = 1; width > 1 || height > 1; ++level) {
        width = Math.max(1, width >> 1);
        height = Math.max(1, height >> 1);
        var next = object.levels[level];
        if (!next || next.width !== width || next.height !== height || next.format !== base.format) return false;
      }
      return true;
    },

    // Bytes per pixel of an ES 1.1 upload, or 0 for a combination ES refuses.
    pixelBytes: function (format, type) {
      if (type === 0x1401) return {0x1906: 1, 0x1909: 1, 0x190A: 2, 0x1907: 3, 0x1908: 4}[format] || 0;
      if (type === 0x8363) return format === 0x1907 ? 2 : 0;  // GL_UNSIGNED_SHORT_5_6_5
      if (type === 0x8033 || type === 0x8034) return format === 0x1908 ? 2 : 0;  // 4444, 5551
      return 0;
    },

    // The enabled array's vertices first .. first + count - 1 as tightly packed floats: ES takes
    // any stride and BYTE, SHORT, FIXED and FLOAT, WebGL only some of them. Into one scratch
    // array per client array, grown when a draw needs more, so that a frame makes no garbage.
    gather: function (array, first, count) {
      var bytes = ostrelGL.typeBytes[array.type];
      var stride = array.stride || array.size * bytes;
      var needed = count * array.size;
      if (!array.scratch || array.scratch.length < needed) array.scratch = new Float32Array(needed);
      var floats = array.scratch;
      if (array.type === 0x1406 && stride % 4 === 0 && array.address % 4 === 0) {
        // Floats on their own boundary, the program's case: read straight from the heap.
        for (var vertex = 0, from = (array.address + first * stride) >> 2; vertex < count; ++vertex, from += stride >> 2) {
          for (var component = 0; component < array.size; ++component) floats[vertex * array.size + component] = HEAPF32[from + component];
        }
        return floats.subarray(0, needed);
      }
      var view = new DataView(HEAPU8.buffer);
      for (var v = 0; v < count; ++v) {
        var at = array.address + (first + v) * stride;
        for (var c = 0; c < array.size; ++c, at += bytes) {
          var value;
          switch (array.type) {
            case 0x1406: value = view.getFloat32(at, true); break;
            case 0x1400: value = view.getInt8(at); break;
            case 0x1402: value = view.getInt16(at, true); break;
            default: value = view.getInt32(at, true) / 65536; break;
          }
          floats[v * array.size + c] = value;
        }
      }
      return floats.subarray(0, needed);
    },

    pointer: function (arrayName, size, type, stride, address) {
      if (size < 2 || size > 4 || stride < 0) return;
      if (!ostrelGL.typeBytes[type]) return;
      var array = ostrelGL.arrays[arrayName];
      array.size = size;
      array.type = type;
      array.stride = stride;
      array.address = address;
    },
  },

  glGenTextures__deps: ['$ostrelGL'],
  glGenTextures: function (count, names) {
    if (count < 0) return;
    for (var i = 0; i < count; ++i) {
      while (ostrelGL.textures[ostrelGL.nextName]) ++ostrelGL.nextName;
      var name = ostrelGL.nextName++;
      ostrelGL.textures[name] = ostrelGL.newTexture(ostrelGL.gl.createTexture());
      HEAPU32[(names >> 2) + i] = name;
    }
  },

  glBindTexture__deps: ['$ostrelGL'],
  glBindTexture: function (target, name) {
    if (target !== 0x0DE1) return;
    // A name never generated becomes a texture object when it is first bound.
    if (!ostrelGL.textures[name]) ostrelGL.textures[name] = ostrelGL.newTexture(ostrelGL.gl.createTexture());
    ostrelGL.bound = ostrelGL.textures[name];
    ostrelGL.gl.bindTexture(0x0DE1, ostrelGL.bound.texture);
  },

  glTexImage2D__deps: ['$ostrelGL'],
  glTexImage2D: function (target, level, internalFormat, width, height, border, format, type, pixels) {
    var gl = ostrelGL.gl;
    var bytes = ostrelGL.pixelBytes(format, type);
    if (target !== 0x0DE1 || internalFormat !== format || bytes === 0 || border !== 0 || level < 0) return;
    // The largest side at this level; not known while the context has been lost since the start.
    var largest = ostrelGL.largestSide ? ostrelGL.largestSide >> level : Infinity;
    if (largest === 0) return;
    if (width > largest || height > largest) {
      return ostrelGL.fatal('an image of ' + width + ' x ' + height + ' pixels is larger than the largest texture ' +
                            'this browser takes, ' + largest + ' x ' + largest,
                            'Ostrel cannot show one of its pictures: at ' + width + ' x ' + height + ' pixels it ' +
                            'is larger than this browser can draw, ' + largest + ' x ' + largest + ' at most.');
    }
    // ES 1.1 takes power-of-two sides only (0 included: an empty level).
    if ((width !== 0 && !ostrelGL.isPowerOfTwo(width)) || (height !== 0 && !ostrelGL.isPowerOfTwo(height))) return;
    var data = null;
    if (pixels !== 0 && width > 0 && height > 0) {
      // Rows at the unpack alignment, 4, which neither side changes; the last row unpadded.
      var rowBytes = width * bytes, stride = (rowBytes + 3) & ~3;
      var size = stride * (height - 1) + rowBytes;
      data = bytes === 2 && type !== 0x1401 ? new Uint16Array(HEAPU8.buffer, pixels, size >> 1)
                                             : HEAPU8.subarray(pixels, pixels + size);
    }
    gl.texImage2D(target, level, format, width, height, 0, format, type, data);
    ostrelGL.bound.levels[level] = {width: width, height: height, format: format, type: type, data: data && data.slice()};
  },

  glTexParameterf__deps: ['$ostrelGL'],
  glTexParameterf: function (target, name, value) {
    var object = ostrelGL.bound;
    var allowed = {
      0x2801: [0x2600, 0x2601, 0x2700, 0x2701, 0x2702, 0x2703],  // GL_TEXTURE_MIN_FILTER
      0x2800: [0x2600, 0x2601],                                  // GL_TEXTURE_MAG_FILTER
      0x2802: [0x2901, 0x812F],                                  // GL_TEXTURE_WRAP_S
      0x2803: [0x2901, 0x812F],                                  // GL_TEXTURE_WRAP_T
    }[name];
    if (target !== 0x0DE1) return;
    if (!allowed) {
      ostrelGL.warnOnce('glTexParameterf(0x' + name.toString(16) + ')');
      return;
    }
    if (allowed.indexOf(value) < 0) return;
    ostrelGL.gl.texParameteri(target, name, value);
    object.parameters[name] = value;
    if (name === 0x2801) object.minFilter = value;
    if (name === 0x2800) object.magFilter = value;
  },

  glEnable__deps: ['$ostrelGL'],
  glEnable: function (capability) {
    switch (capability) {
      case 0x0DE1: ostrelGL.texturing = true; break;  // GL_TEXTURE_2D
      case 0x0B71: case 0x0B44: case 0x0BE2: case 0x0BD0: case 0x0C11: case 0x8037: case 0x0B90:
        ostrelGL.gl.enable(capability);  // depth, cull, blend, dither, scissor, offset, stencil
        ostrelGL.set.enabled[capability] = true;
        break;
      default: ostrelGL.warnOnce('glEnable(0x' + capability.toString(16) + ')');
    }
  },

  glEnableClientState__deps: ['$ostrelGL'],
  glEnableClientState: function (array) {
    if (ostrelGL.arrays[array]) {
      ostrelGL.arrays[array].enabled = true;
    } else {
      ostrelGL.warnOnce('glEnableClientState(0x' + array.toString(16) + ')');
    }
  },

  glVertexPointer__deps: ['$ostrelGL'],
  glVertexPointer: function (size, type, stride, address) {
    ostrelGL.pointer(0x8074, size, type, stride, address);
  },

  glTexCoordPointer__deps: ['$ostrelGL'],
  glTexCoordPointer: function (size, type, stride, address) {
    ostrelGL.pointer(0x8078, size, type, stride, address);
  },

  glDepthFunc__deps: ['$ostrelGL'],
  glDepthFunc: function (func) {
    ostrelGL.gl.depthFunc(func);
    ostrelGL.set.depthFunc = func;
  },

  glClearColor__deps: ['$ostrelGL'],
  glClearColor: function (red, green, blue, alpha) {
    ostrelGL.gl.clearColor(red, green, blue, alpha);
    ostrelGL.set.clearColor = [red, green, blue, alpha];
  },

  glClearDepthf__deps: ['$ostrelGL'],
  glClearDepthf: function (depth) {
    ostrelGL.gl.clearDepth(depth);
    ostrelGL.set.clearDepth = depth;
  },

  // Smooth or flat matters only for a colour that varies across a primitive, and the colour here
  // is the one current colour.
  glShadeModel: function (mode) {},

  glBlendFunc__deps: ['$ostrelGL'],
  glBlendFunc: function (source, destination) {
    ostrelGL.gl.blendFunc(source, destination);
    ostrelGL.set.blendFunc = [source, destination];
  },

  glClear__deps: ['$ostrelGL'],
  glClear: function (mask) {
    ostrelGL.gl.clear(mask & 0x4500);  // colour, depth, stencil
  },

  glFlush__deps: ['$ostrelGL'],
  glFlush: function () {
    ostrelGL.gl.flush();
  },

  glViewport__deps: ['$ostrelGL'],
  glViewport: function (x, y, width, height) {
    if (width < 0 || height < 0) return;
    ostrelGL.gl.viewport(x, y, width, height);
    ostrelGL.set.viewport = [x, y, width, height];
  },

  glMatrixMode__deps: ['$ostrelGL'],
  glMatrixMode: function (mode) {
    if (ostrelGL.matrices[mode]) ostrelGL.mode = mode;
  },

  glLoadIdentity__deps: ['$ostrelGL'],
  glLoadIdentity: function () {
    ostrelGL.matrices[ostrelGL.mode].set(ostrelGL.unit);
    ostrelGL.combinedDirty = true;
  },

  glTranslatef__deps: ['$ostrelGL'],
  glTranslatef: function (x, y, z) {
    var translation = ostrelGL.translation;
    translation[12] = x;
    translation[13] = y;
    translation[14] = z;
    ostrelGL.multiply(ostrelGL.matrices[ostrelGL.mode], translation);
    ostrelGL.combinedDirty = true;
  },

  glMultMatrixf__deps: ['$ostrelGL'],
  glMultMatrixf: function (address) {
    ostrelGL.multiply(ostrelGL.matrices[ostrelGL.mode], HEAPF32.subarray(address >> 2, (address >> 2) + 16));
    ostrelGL.combinedDirty = true;
  },

  glDrawArrays__deps: ['$ostrelGL'],
  glDrawArrays: function (mode, first, count) {
    var gl = ostrelGL.gl;
    if (mode < 0 || mode > 6 || first < 0 || count < 0) return;
    var vertices = ostrelGL.arrays[0x8074];
    // Without the vertex array nothing is drawn.
    if (!vertices.enabled || count === 0) return;
    ostrelGL.nextBuffer = (ostrelGL.nextBuffer + 1) % 8;
    for (var index = 0; index < 2; ++index) {
      var array = index === 0 ? vertices : ostrelGL.arrays[0x8078];
      if (!array.enabled) {
        gl.disableVertexAttribArray(index);
        continue;
      }
      gl.bindBuffer(gl.ARRAY_BUFFER, ostrelGL.buffers[index][ostrelGL.nextBuffer]);
      gl.bufferData(gl.ARRAY_BUFFER, ostrelGL.gather(array, first, count), gl.STREAM_DRAW);
      gl.vertexAttribPointer(index, array.size, gl.FLOAT, false, 0, 0);
      gl.enableVertexAttribArray(index);
    }
    if (ostrelGL.combinedDirty) {
      ostrelGL.combined.set(ostrelGL.matrices[0x1701]);
      ostrelGL.multiply(ostrelGL.combined, ostrelGL.matrices[0x1700]);
      gl.uniformMatrix4fv(ostrelGL.locations.modelViewProjection, false, ostrelGL.combined);
      gl.uniformMatrix4fv(ostrelGL.locations.textureMatrix, false, ostrelGL.matrices[0x1702]);
      ostrelGL.combinedDirty = false;
    }
    gl.uniform1i(ostrelGL.locations.textured, ostrelGL.texturing && ostrelGL.complete(ostrelGL.bound) ? 1 : 0);
    gl.drawArrays(mode, 0, count);
  },
});
