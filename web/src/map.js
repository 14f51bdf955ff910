// The map under the points: land and country borders (Natural Earth, bundled
// into the page by web/build.sh with d3-geo and topojson-client), zoomed with
// the wheel or two fingers, panned by dragging, and a location box drawn by
// dragging with Shift held (or after "Draw box"), and the place's circle and
// the route's corridor, the place picked by a click (after "Pick on map").
// Points are drawn into one image, so that hundreds of thousands pan and
// zoom smoothly. Used by app.js alone, which hands it the points and what
// to draw of the settings; it talks to nobody, and to the core not at all.
"use strict";

function velkorMap(canvas, { bounds, onBoxDrawn, drawMode, overlays, pickMode, onPlacePicked, onDistanceDragged, onPicked }) {
  const g = canvas.getContext("2d");
  // The canvas is drawn for the device's pixels at the size it is shown
  // (style.css keeps it two to one), and redrawn when that changes; a CSS
  // pixel is px device pixels.
  let w = canvas.width;
  let h = canvas.height;
  let px = 1;
  // Plate carrée: a degree is as wide as it is high, so every view is the
  // projection at unit scale, zoomed and moved. Land and borders are
  // projected once into paths that each view only transforms, and the
  // points, which are many, go through the projection's linear map (toCanvas).
  const projection = d3.geoEquirectangular();
  let shapes = null;
  function worldShapes() {
    if (!shapes) {
      const unit = d3.geoPath(d3.geoEquirectangular().scale(180 / Math.PI).translate([0, 0]));
      shapes = {
        land: new Path2D(unit(topojson.feature(velkorWorld, velkorWorld.objects.land))),
        borders: new Path2D(unit(topojson.mesh(velkorWorld, velkorWorld.objects.countries, (a, b) => a !== b))),
      };
    }
    return shapes;
  }
  let layer, layerContext, image, pixels;
  // The view: pixels per degree and the degrees at the canvas's centre.
  let view = { k: w / 360, lon: 0, lat: 0 };
  // Takes the size the canvas is shown at; true when it changed. The view
  // keeps showing the same degrees.
  function size() {
    px = window.devicePixelRatio || 1;
    const width = Math.max(2, Math.round((canvas.clientWidth || w / px) * px));
    const height = Math.max(1, Math.round((canvas.clientHeight || h / px) * px));
    if (layer && width === w && height === h) return false;
    view.k *= width / w;
    w = canvas.width = width;
    h = canvas.height = height;
    layer = new OffscreenCanvas(w, h);
    layerContext = layer.getContext("2d");
    image = layerContext.createImageData(w, h);
    pixels = new Uint32Array(image.data.buffer);
    return true;
  }
  size();
  new ResizeObserver(() => {
    if (size()) redraw();
  }).observe(canvas);
  let pieces = [];
  let drawing = null;  // the box being dragged: two corners in degrees
  let picking = null;  // the place being picked: its degrees, and whether the pointer moved

  function place() {
    projection.scale((view.k * 180) / Math.PI).translate([w / 2 - view.k * view.lon, h / 2 + view.k * view.lat]);
  }
  // The projection's map of degrees to pixels, x = ax·lon + bx, y = ay·lat + by,
  // read off the projection itself.
  function toCanvas() {
    const [x0, y0] = projection([0, 0]);
    const [x1, y1] = projection([1, 1]);
    return { ax: x1 - x0, bx: x0, ay: y1 - y0, by: y0 };
  }
  const toDegrees = (x, y) => projection.invert([x, y]);

  function clampView() {
    view.k = Math.min(Math.max(view.k, w / 360), 200000);
    view.lat = Math.min(Math.max(view.lat, -90), 90);
    view.lon = Math.min(Math.max(view.lon, -180), 180);
  }

  function redraw() {
    place();
    g.fillStyle = "#dbe8f3";
    g.fillRect(0, 0, w, h);
    const { land, borders } = worldShapes();
    const [tx, ty] = projection.translate();
    g.setTransform(view.k, 0, 0, view.k, tx, ty);
    g.fillStyle = "#f2eee4";
    g.fill(land);
    g.strokeStyle = "#b3a790";
    g.lineWidth = (0.7 * px) / view.k;
    g.stroke(borders);
    g.setTransform(1, 0, 0, 1, 0, 0);
    drawGrid();
    drawOverlays();
    drawPoints();
    const box = drawing || bounds();
    if (box) {
      const t = toCanvas();
      const [left, right] = [t.ax * box.lonMin + t.bx, t.ax * box.lonMax + t.bx];
      const [top, bottom] = [t.ay * box.latMax + t.by, t.ay * box.latMin + t.by];
      g.strokeStyle = "#c01c28";
      g.lineWidth = 2 * px;
      g.strokeRect(left, top, right - left, bottom - top);
    }
  }

  // Lines at round degrees, labelled along the bottom and left edges.
  function drawGrid() {
    // The degrees at the canvas's edges, by the linear map itself: the
    // projection's inverse wraps longitudes past ±180, which would leave
    // the grid without its labels once the view reaches beyond them.
    const t = toCanvas();
    const [lonLo, lonHi] = [-t.bx / t.ax, (w - t.bx) / t.ax];
    const [latHi, latLo] = [-t.by / t.ay, (h - t.by) / t.ay];
    // Round steps of 1, 2 or 5 times a power of ten, some four to ten lines across.
    const step = (span) => {
      const power = Math.pow(10, Math.floor(Math.log10(Math.max(span, 1e-9))));
      const ratio = span / power;
      return ratio < 2 ? power / 5 : ratio < 5 ? power / 2 : power;
    };
    g.strokeStyle = "rgba(0, 0, 0, 0.08)";
    g.fillStyle = "#555";
    // Labels of 11 CSS pixels, readable at every width.
    g.font = `${Math.round(11 * px)}px sans-serif`;
    canvas.dataset.labelFont = g.font;
    g.lineWidth = px;
    // Labelled are only lines on the earth: no longitude beyond ±180, no
    // latitude beyond ±90. How many there are is told for the tests.
    const labels = [0, 0];
    const sLon = step(lonHi - lonLo);
    const decimalsLon = Math.max(0, -Math.floor(Math.log10(sLon)));
    for (let lon = Math.ceil(lonLo / sLon) * sLon; lon <= lonHi; lon += sLon) {
      const x = t.ax * lon + t.bx;
      g.beginPath(); g.moveTo(x, 0); g.lineTo(x, h); g.stroke();
      if (Math.abs(lon) > 180 + 1e-9) continue;
      // A label near the right edge moves left so that it is not cut off.
      const label = lon.toFixed(decimalsLon);
      g.fillText(label, Math.min(x + 2 * px, w - g.measureText(label).width - 2 * px), h - 3 * px);
      labels[0]++;
    }
    const sLat = step(latHi - latLo);
    const decimalsLat = Math.max(0, -Math.floor(Math.log10(sLat)));
    for (let lat = Math.ceil(latLo / sLat) * sLat; lat <= latHi; lat += sLat) {
      const y = t.ay * lat + t.by;
      g.beginPath(); g.moveTo(0, y); g.lineTo(w, y); g.stroke();
      if (Math.abs(lat) > 90 + 1e-9) continue;
      g.fillText(lat.toFixed(decimalsLat), 2 * px, Math.max(y - 2 * px, 12 * px));
      labels[1]++;
    }
    canvas.dataset.gridLabels = labels.join(",");
  }

  // Longitudes of a line made continuous: a step across the antimeridian
  // goes on past ±180 instead of back across the map.
  function unwrapped(points) {
    const out = Float64Array.from(points);
    for (let i = 2; i < out.length; i += 2) {
      if (Number.isNaN(out[i]) || Number.isNaN(out[i - 2])) continue;
      out[i] -= 360 * Math.round((out[i] - out[i - 2]) / 360);
    }
    return out;
  }

  // The place's circle, as the core measured it, and the route with its
  // corridor: a band as wide as twice the distance at the route's middle
  // latitude (a picture: which caches are kept is measured exactly).
  function drawOverlays() {
    const { circle, route, km } = overlays ? overlays() : {};
    const t = toCanvas();
    const trace = (points, close) => {
      g.beginPath();
      let pen = false;
      for (let i = 0; i < points.length; i += 2) {
        if (Number.isNaN(points[i])) { pen = false; continue; }
        const [x, y] = [t.ax * points[i] + t.bx, t.ay * points[i + 1] + t.by];
        if (pen) g.lineTo(x, y); else g.moveTo(x, y);
        pen = true;
      }
      if (close) g.closePath();
    };
    if (route && route.length > 0) {
      const line = unwrapped(route);
      let sum = 0, count = 0;
      for (let i = 1; i < line.length; i += 2) if (!Number.isNaN(line[i])) { sum += line[i]; count++; }
      const cos = Math.max(0.05, Math.cos(((sum / Math.max(count, 1)) * Math.PI) / 180));
      if (Number.isFinite(km) && km > 0) {
        // Drawn in kilometres east and north, so that the band is as wide every way.
        const kmPerDegree = 111.2;
        g.save();
        g.setTransform(t.ax / (kmPerDegree * cos), 0, 0, t.ay / kmPerDegree, t.bx, t.by);
        g.beginPath();
        let pen = false;
        for (let i = 0; i < line.length; i += 2) {
          if (Number.isNaN(line[i])) { pen = false; continue; }
          const [x, y] = [line[i] * kmPerDegree * cos, line[i + 1] * kmPerDegree];
          if (pen) g.lineTo(x, y); else g.moveTo(x, y);
          pen = true;
        }
        g.lineCap = g.lineJoin = "round";
        g.lineWidth = 2 * km;
        g.strokeStyle = "rgba(38, 162, 105, 0.25)";
        g.stroke();
        g.restore();
      }
      trace(line, false);
      g.strokeStyle = "#26a269";
      g.lineWidth = 1.5 * px;
      g.stroke();
    }
    if (circle && circle.length > 0) {
      trace(unwrapped(circle), true);
      g.fillStyle = "rgba(145, 65, 172, 0.12)";
      g.fill();
      g.strokeStyle = "#9141ac";
      g.lineWidth = 2 * px;
      g.stroke();
    }
  }

  // Every point, as a dot in one image laid over the map: 3×3 CSS pixels,
  // or 2×2 where there are so many that larger dots would hide the land.
  function drawPoints() {
    if (pieces.length === 0) return;
    pixels.fill(0);
    const t = toCanvas();
    const dot = 0xffb45f1a;  // #1a5fb4, opaque (the image's bytes are RGBA)
    const count = pieces.reduce((sum, piece) => sum + piece.length / 2, 0);
    const side = Math.max(2, Math.round((count < 20000 ? 3 : 2) * px));
    const half = side >> 1;
    for (const piece of pieces) {
      for (let i = 0; i < piece.length; i += 2) {
        const x = ((t.ax * piece[i] + t.bx) | 0) - half;
        const y = ((t.ay * piece[i + 1] + t.by) | 0) - half;
        if (x < 0 || y < 0 || x + side > w || y + side > h) continue;
        // Written pixel by pixel: a call per row costs more than its few pixels.
        for (let row = y * w + x, end = row + side * w; row < end; row += w) {
          for (let p = row; p < row + side; ++p) pixels[p] = dot;
        }
      }
    }
    layerContext.putImageData(image, 0, 0);
    g.drawImage(layer, 0, 0);
  }

  // The view that shows the points and the box, with a margin.
  function fit() {
    let lonLo = Infinity, lonHi = -Infinity, latLo = Infinity, latHi = -Infinity;
    const take = (lon, lat) => {
      lonLo = Math.min(lonLo, lon); lonHi = Math.max(lonHi, lon);
      latLo = Math.min(latLo, lat); latHi = Math.max(latHi, lat);
    };
    // The points without a call each: there may be millions.
    for (const piece of pieces) {
      for (let i = 0; i < piece.length; i += 2) {
        const lon = piece[i], lat = piece[i + 1];
        if (lon < lonLo) lonLo = lon;
        if (lon > lonHi) lonHi = lon;
        if (lat < latLo) latLo = lat;
        if (lat > latHi) latHi = lat;
      }
    }
    // The circle and the route too, which show where caches are kept.
    const { circle, route, km } = overlays ? overlays() : {};
    if (circle) {
      const flat = unwrapped(circle);
      for (let i = 0; i < flat.length; i += 2) take(flat[i], flat[i + 1]);
    }
    if (route) {
      // With the corridor's width around each point.
      const flat = unwrapped(route);
      const reach = Number.isFinite(km) ? km / 111.2 : 0;
      for (let i = 0; i < flat.length; i += 2) {
        if (Number.isNaN(flat[i])) continue;
        const across = reach / Math.max(0.05, Math.cos((flat[i + 1] * Math.PI) / 180));
        take(flat[i] - across, flat[i + 1] - reach);
        take(flat[i] + across, flat[i + 1] + reach);
      }
    }
    // The box too where it is smaller than the world (as it starts, it is
    // larger) or where there are no points.
    const box = bounds();
    const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
    const partOfWorld = box && (box.lonMax - box.lonMin < 360 || Math.min(box.latMax, 90) - Math.max(box.latMin, -90) < 180);
    if (box && (partOfWorld || !Number.isFinite(lonLo))) {
      take(clamp(box.lonMin, -180, 180), clamp(box.latMin, -90, 90));
      take(clamp(box.lonMax, -180, 180), clamp(box.latMax, -90, 90));
    }
    if (!Number.isFinite(lonLo)) { lonLo = -180; lonHi = 180; latLo = -90; latHi = 90; }
    const spanLon = Math.max(lonHi - lonLo, 0.01) * 1.1;
    const spanLat = Math.max(latHi - latLo, 0.01) * 1.1;
    view = { k: Math.min(w / spanLon, h / spanLat), lon: (lonLo + lonHi) / 2, lat: (latLo + latHi) / 2 };
    clampView();
    redraw();
  }

  function zoomAt(x, y, factor) {
    place();
    const [lon, lat] = toDegrees(x, y);
    view.k *= factor;
    clampView();
    // The degree under the pointer stays under it.
    view.lon = lon - (x - w / 2) / view.k;
    view.lat = lat + (y - h / 2) / view.k;
    clampView();
    redraw();
  }

  // Canvas pixels of a pointer event (the canvas may be shown scaled).
  function at(event) {
    const r = canvas.getBoundingClientRect();
    return [((event.clientX - r.left) * w) / r.width, ((event.clientY - r.top) * h) / r.height];
  }

  canvas.addEventListener("wheel", (event) => {
    event.preventDefault();
    const [x, y] = at(event);
    zoomAt(x, y, Math.exp(-event.deltaY * 0.002));
  }, { passive: false });

  // Pointers: one drags (pans, or draws the box), two pinch.
  const down = new Map();
  let pinch = null;
  canvas.addEventListener("pointerdown", (event) => {
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch {
      // a pointer the browser does not know (a synthetic one) is not captured
    }
    down.set(event.pointerId, at(event));
    if (down.size === 2) {
      drawing = null;
      const [a, b] = [...down.values()];
      pinch = { distance: Math.hypot(a[0] - b[0], a[1] - b[1]) };
    } else if (pickMode && pickMode()) {
      place();
      const [lon, lat] = toDegrees(...at(event));
      picking = { at: [lon, lat], moved: false };
      const decimals = Math.min(6, Math.max(0, Math.ceil(Math.log10(view.k))));
      onPlacePicked(Math.max(-90, Math.min(90, lat)).toFixed(decimals), lon.toFixed(decimals));
      redraw();
    } else if (event.shiftKey || drawMode()) {
      place();
      const [lon, lat] = toDegrees(...at(event));
      drawing = { start: [lon, lat], lonMin: lon, lonMax: lon, latMin: lat, latMax: lat };
    }
  });
  canvas.addEventListener("pointermove", (event) => {
    if (!down.has(event.pointerId)) return;
    const previous = down.get(event.pointerId);
    const now = at(event);
    down.set(event.pointerId, now);
    if (pinch && down.size === 2) {
      const [a, b] = [...down.values()];
      const distance = Math.hypot(a[0] - b[0], a[1] - b[1]);
      zoomAt((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, distance / pinch.distance);
      pinch.distance = distance;
    } else if (picking) {
      place();
      picking.moved = true;
      onDistanceDragged(picking.at, toDegrees(...now));
      redraw();
    } else if (drawing) {
      place();
      const [lon, lat] = toDegrees(...now);
      const [lon0, lat0] = drawing.start;
      Object.assign(drawing, { lonMin: Math.min(lon0, lon), lonMax: Math.max(lon0, lon),
        latMin: Math.min(lat0, lat), latMax: Math.max(lat0, lat) });
      redraw();
    } else {
      view.lon -= (now[0] - previous[0]) / view.k;
      view.lat += (now[1] - previous[1]) / view.k;
      clampView();
      redraw();
    }
  });
  const release = (event) => {
    down.delete(event.pointerId);
    if (down.size < 2) pinch = null;
    if (picking && down.size === 0) {
      picking = null;
      onPicked();
      redraw();
    }
    if (drawing && down.size === 0) {
      const box = drawing;
      drawing = null;
      // Rounded to what a pixel of this zoom can tell.
      const decimals = Math.min(6, Math.max(0, Math.ceil(Math.log10(view.k))));
      const round = (v) => v.toFixed(decimals);
      if (box.lonMax > box.lonMin && box.latMax > box.latMin) {
        onBoxDrawn({ lonMin: round(box.lonMin), lonMax: round(box.lonMax),
          latMin: round(Math.max(box.latMin, -90)), latMax: round(Math.min(box.latMax, 90)) });
      }
      redraw();
    }
  };
  canvas.addEventListener("pointerup", release);
  canvas.addEventListener("pointercancel", release);
  canvas.addEventListener("dblclick", fit);

  return {
    // The converted points: Float64Array pieces of longitude, latitude pairs.
    setPoints(newPieces) {
      pieces = newPieces;
    },
    fit,
    redraw,
  };
}
