// Car-data sets for the page's tests, built from a description: the bytes
// of the three files, as testsets/set_builder.h builds them.

function word(bytes, at, value) {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >> 8) & 0xff;
}

// names: colour names as byte strings (Latin-1 JavaScript strings);
// cars: { id, marked, name, colours: [{ name: index, word, byte }] }.
export function buildSet(names, cars) {
  const latin1 = (text) => Array.from(text, (c) => c.charCodeAt(0) & 0xff);
  const colortext = new Array(2 * names.length).fill(0);
  names.forEach((name, k) => {
    word(colortext, 2 * k, colortext.length);
    colortext.push(...latin1(name), 0);
  });
  const colordata = [...latin1("CCOL00"), 0, 0];
  const carinfo = [...latin1("CAR"), 0, 0, 0, 0, 0];
  let list = 8 + 2 * cars.length;
  colordata.length = list;
  colordata.fill(0, 8);
  cars.forEach((car, i) => {
    word(colordata, 8 + 2 * i, list);
    for (const colour of car.colours) {
      colordata.push(0, 0);
      word(colordata, list, colour.name);
      list += 2;
    }
  });
  if (cars.length === 0) word(colordata, 8, 8);
  carinfo.length = 8 + 8 * cars.length;
  carinfo.fill(0, 8);
  cars.forEach((car, i) => {
    const record = 8 + 8 * i;
    word(carinfo, record, car.id & 0xffff);
    word(carinfo, record + 2, car.id >>> 16);
    word(carinfo, record + 4, carinfo.length);
    for (const colour of car.colours) {
      carinfo.push(0, 0);
      word(carinfo, carinfo.length - 2, colour.word);
    }
    for (const colour of car.colours) carinfo.push(colour.byte);
    carinfo.push(0xee); // not interpreted
    if (car.marked) carinfo.push(0x7f);
    carinfo.push(...latin1(car.name), 0);
  });
  return { colortext: Uint8Array.from(colortext), colordata: Uint8Array.from(colordata),
           carinfo: Uint8Array.from(carinfo) };
}

// A set of `cars` cars with pseudo-random colours and names that need
// escaping and decoding in every format.
export function generatedSet(cars, seed) {
  let state = seed;
  const next = (below) => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 8) % below;
  };
  const names = ["Tornado Red", "Blanc \xe9t\xe9", "<b>&\"quoted\"</b>", "a,b", "=1+1", "\x80uro \x9f", "", "x\ty"];
  const list = [];
  for (let i = 0; i < cars; ++i) {
    const colours = [];
    for (let j = next(6); j > 0; --j) colours.push({ name: next(names.length), word: next(0x10000), byte: next(256) });
    list.push({ id: next(0x10000) * 0x10000 + next(0x10000), marked: next(3) === 0, name: `Car ${i} ${names[next(8)]}`,
                colours });
  }
  return buildSet(names, list);
}

// The same set with car `car`'s colour block past the end of carinfo: the
// report stops before it.
export function inconsistentSet(set, car) {
  const carinfo = Uint8Array.from(set.carinfo);
  word(carinfo, 8 + 8 * car + 4, 0xfff0);
  return { ...set, carinfo };
}
